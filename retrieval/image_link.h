// Picking the strip image's address and file name out of an item's
// description with the profile's two regular expressions.
#pragma once

#include <atomic>

#include "core/platform_api.h"

namespace zandelle {

// Capacities, terminator included. The address found must fit 260 bytes
// of 8-bit (UTF-8) text; an expression may be up to 500 bytes.
constexpr int IMAGE_ADDRESS_BYTES = 261;
constexpr int EXPRESSION_BYTES = 501;
constexpr int IMAGE_URL_CAPACITY = 2048;
constexpr int IMAGE_FILE_NAME_CAPACITY = 261;

// The two expressions of a profile, compiled once for a whole retrieval;
// a null member is an expression that was rejected (or too long).
struct IMAGE_LINK_EXPRESSIONS {
    Regex* pImageURL;
    Regex* pFileName;
};
IMAGE_LINK_EXPRESSIONS CompileImageLinkExpressions(LPCWSTR szRegExImageURL, LPCWSTR szRegExImageFileName);
void FreeImageLinkExpressions(IMAGE_LINK_EXPRESSIONS& expressions);

// TRUE when the image expression finds an address in the description and
// the file-name expression finds a file name in that address; the address
// (up to IMAGE_URL_CAPACITY) and the decoded file name (up to
// IMAGE_FILE_NAME_CAPACITY) are written out. A null description counts as
// empty text. Nothing is shown; an expression that was rejected, a search
// that gave up, or an address over 260 bytes make it FALSE. Each search
// runs on the layer's budget of steps and gives up once *pbStop is raised.
BOOL ExtractImageLink(LPCWSTR szDescription, const IMAGE_LINK_EXPRESSIONS& expressions, WCHAR* szImageURL,
                      WCHAR* szImageFileName, const std::atomic<bool>* pbStop = nullptr);
// The same, compiling the two expressions for this one call.
BOOL ExtractImageLink(LPCWSTR szDescription, LPCWSTR szRegExImageURL, LPCWSTR szRegExImageFileName,
                      WCHAR* szImageURL, WCHAR* szImageFileName);

// URL decoding of a file name: "+" gives a blank, "%hh" the one character of
// that code (a non-hex digit counts as 0), a code of 0 ends the text. The
// result is never longer than the text; iCapacity bounds what is written.
void DecodeUrlText(LPCWSTR szText, WCHAR* szOut, int iCapacity);

}  // namespace zandelle
