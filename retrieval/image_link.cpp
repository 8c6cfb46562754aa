/*
 * Finds the picture address in an item's description and the file name inside that address, using
 * two regular expressions from the caller. The expressions are compiled once into a pair that can
 * serve many descriptions and must be freed afterwards. Each search runs on UTF-8, and its result
 * goes back to UTF-16 for the caller's buffers. The file name is also URL-decoded on the way out.
 */
#include "retrieval/image_link.h"

#include <string>
#include <string_view>

namespace zandelle {

namespace {

Regex* CompileExpression(LPCWSTR szExpression) {
    // Matching is on 8-bit text; here that is UTF-8, so nothing the
    // expression holds is lost on the way.
    std::string expression = Utf16ToUtf8(WideView(szExpression));
    // The limit counts UTF-8 bytes plus a terminator, not UTF-16 units. The null returned here
    // makes ExtractImageLink answer FALSE.
    if (expression.size() + 1 > static_cast<std::size_t>(EXPRESSION_BYTES)) return nullptr;
    return RegexCompile(expression);
}

// A character that is no hex digit counts as 0, so "%G1" decodes to 1.
int HexDigit(WCHAR c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return 0;
}

}  // namespace

IMAGE_LINK_EXPRESSIONS CompileImageLinkExpressions(LPCWSTR szRegExImageURL, LPCWSTR szRegExImageFileName) {
    return IMAGE_LINK_EXPRESSIONS{CompileExpression(szRegExImageURL), CompileExpression(szRegExImageFileName)};
}

void FreeImageLinkExpressions(IMAGE_LINK_EXPRESSIONS& expressions) {
    RegexFree(expressions.pImageURL);
    RegexFree(expressions.pFileName);
    // Cleared so the pair holds no dangling pointers; extraction with it then gives FALSE.
    expressions = IMAGE_LINK_EXPRESSIONS{nullptr, nullptr};
}

BOOL ExtractImageLink(LPCWSTR szDescription, const IMAGE_LINK_EXPRESSIONS& expressions, WCHAR* szImageURL,
                      WCHAR* szImageFileName, const std::atomic<bool>* pbStop) {
    if (expressions.pImageURL == nullptr || expressions.pFileName == nullptr) return FALSE;
    const std::string description = Utf16ToUtf8(WideView(szDescription));
    RegexLimits limits;
    limits.cancel = pbStop;

    std::size_t at = 0, length = 0;
    if (RegexSearch(expressions.pImageURL, description, &at, &length, limits) != RegexResult::Match) return FALSE;
    if (length + 1 > static_cast<std::size_t>(IMAGE_ADDRESS_BYTES)) return FALSE;
    const std::string_view address = std::string_view(description).substr(at, length);

    std::size_t nameAt = 0, nameLength = 0;
    // Searches only the matched address, so nameAt is an offset into it, not into the description.
    // Both output buffers stay untouched until this search has matched too.
    if (RegexSearch(expressions.pFileName, address, &nameAt, &nameLength, limits) != RegexResult::Match) return FALSE;

    lstrcpynW(szImageURL, Utf8ToUtf16(address).c_str(), IMAGE_URL_CAPACITY);
    std::u16string name = Utf8ToUtf16(address.substr(nameAt, nameLength));
    DecodeUrlText(name.c_str(), szImageFileName, IMAGE_FILE_NAME_CAPACITY);
    return TRUE;
}

BOOL ExtractImageLink(LPCWSTR szDescription, LPCWSTR szRegExImageURL, LPCWSTR szRegExImageFileName,
                      WCHAR* szImageURL, WCHAR* szImageFileName) {
    IMAGE_LINK_EXPRESSIONS expressions = CompileImageLinkExpressions(szRegExImageURL, szRegExImageFileName);
    BOOL found = ExtractImageLink(szDescription, expressions, szImageURL, szImageFileName);
    FreeImageLinkExpressions(expressions);
    return found;
}

void DecodeUrlText(LPCWSTR szText, WCHAR* szOut, int iCapacity) {
    if (iCapacity <= 0) return;
    int out = 0;
    // One place is kept for the terminator, and a null text gives an empty string.
    for (LPCWSTR p = szText; p != nullptr && *p != 0 && out < iCapacity - 1;) {
        WCHAR c = *p++;
        if (c == u'+') {
            c = u' ';
        } else if (c == u'%') {
            // Up to two digits: a "%" at the end reads no digit (0), one
            // followed by a single character reads that one.
            int value = 0;
            for (int digits = 0; digits < 2 && *p != 0; ++digits) value = value * 16 + HexDigit(*p++);
            // "%41" gives 4 * 16 + 1 = 65, "A".
            c = static_cast<WCHAR>(value);
        }
        // A decoded zero, as from "%00", ends the text early.
        if (c == 0) break;
        szOut[out++] = c;
    }
    szOut[out] = 0;
}

}  // namespace zandelle
