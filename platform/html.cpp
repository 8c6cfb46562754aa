// HTML fragments over libxml2's HTML parser, driven through SAX: no tree is
// built, the only callback is the start of an element, and the parse is
// stopped as soon as enough images are found.
//
// libxml2 does the HTML part: tags and attribute names in any case (it hands
// them over in lower case), quoted and unquoted values, character references
// in values, self-closed and unclosed elements, comments, script contents,
// stray '<'. Its limits, as of 2.9: a numeric reference the parser refuses
// (&#0;, a surrogate) ends the attribute value there, and numeric references
// 128-159 come out as C1 controls, which HtmlImages reads as Windows-1252.
#include "platform/html.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "platform/text_internal.h"
#include "platform/xml_internal.h"

namespace platform {

namespace {

// IGNORE_ENC: the text is UTF-8 whatever a <meta charset> in it says (it was
// decoded before it got here). NODEFDTD: no tree, so no DTD node either.
constexpr int kHtmlParseOptions = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                  HTML_PARSE_NOWARNING | HTML_PARSE_IGNORE_ENC | HTML_PARSE_NODEFDTD;

std::string_view View(const xmlChar* s) {
    return s != nullptr ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// An ASCII name against a lower-case one, ignoring case as HTML does.
bool IsName(const xmlChar* name, std::string_view lower) {
    const std::string_view s = View(name);
    if (s.size() != lower.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::u16string AttributeText(const xmlChar* value) {
    std::string_view s = View(value);
    while (!s.empty() && IsHtmlSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsHtmlSpace(s.back())) s.remove_suffix(1);
    std::u16string text = Utf8ToUtf16(s);
    ReadC1AsWindows1252(text);
    return text;
}

// Whether the text holds the letters of "img" in any case. A text without
// them has no <img> element whatever its markup, and most descriptions
// that have no picture are then answered without starting a parser.
bool MayHoldAnImage(std::u16string_view text) {
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        if ((text[i] | 0x20) == u'i' && (text[i + 1] | 0x20) == u'm' && (text[i + 2] | 0x20) == u'g') return true;
    }
    return false;
}

struct ImageCollector {
    htmlParserCtxtPtr ctxt;
    std::vector<HtmlImage>& images;
    std::size_t maxImages;
};

void OnStartElement(void* data, const xmlChar* name, const xmlChar** attributes) {
    auto* collector = static_cast<ImageCollector*>(data);
    if (attributes == nullptr || !IsName(name, "img")) return;
    // libxml2 keeps the first of repeated attributes, as HTML does; a name
    // written without a value has a null one.
    const xmlChar* src = nullptr;
    const xmlChar* title = nullptr;
    const xmlChar* alt = nullptr;
    for (const xmlChar** a = attributes; a[0] != nullptr; a += 2) {
        if (a[1] == nullptr) continue;
        if (src == nullptr && IsName(a[0], "src")) src = a[1];
        else if (title == nullptr && IsName(a[0], "title")) title = a[1];
        else if (alt == nullptr && IsName(a[0], "alt")) alt = a[1];
    }
    if (src == nullptr) return;
    HtmlImage image{AttributeText(src), AttributeText(title), AttributeText(alt)};
    if (image.src.empty()) return;
    collector->images.push_back(std::move(image));
    if (collector->images.size() >= collector->maxImages) xmlStopParser(collector->ctxt);
}

// What follows '&' at text[pos]: the code point of a complete reference and
// where it ends, or false when there is none (the '&' then stays as it is).
bool ReadReference(std::u16string_view text, std::size_t pos, char32_t& codePoint, std::size_t& end) {
    std::size_t i = pos + 1;
    if (i < text.size() && text[i] == u'#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == u'x' || text[i] == u'X');
        if (hex) ++i;
        const std::size_t digits = i;
        char32_t value = 0;
        for (; i < text.size(); ++i) {
            const char16_t c = text[i];
            int digit;
            if (c >= u'0' && c <= u'9') digit = c - u'0';
            else if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
            else break;
            // Saturates past the last code point, however many digits follow.
            value = std::min<char32_t>(value * (hex ? 16 : 10) + digit, 0x110000);
        }
        if (i == digits || i >= text.size() || text[i] != u';') return false;
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
        codePoint = value < 0xA0 ? detail::ReadC1AsWindows1252(static_cast<char16_t>(value)) : value;
        end = i + 1;
        return true;
    }
    // HTML 4's longest name is "thetasym"; a longer run is no entity.
    char name[16];
    std::size_t length = 0;
    for (; i < text.size() && length < sizeof name - 1; ++i, ++length) {
        const char16_t c = text[i];
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) break;
        name[length] = static_cast<char>(c);
    }
    if (length == 0 || i >= text.size() || text[i] != u';') return false;
    name[length] = '\0';
    const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(name));
    if (entity == nullptr) return false;
    codePoint = entity->value;
    end = i + 1;
    return true;
}

void AppendCodePoint(char32_t cp, std::u16string& out) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
}

}  // namespace

std::vector<HtmlImage> HtmlImages(std::u16string_view html, std::size_t maxImages) {
    std::vector<HtmlImage> images;
    if (maxImages == 0 || !MayHoldAnImage(html)) return images;
    detail::InitialiseLibxml2();
    const std::string utf8 = Utf16ToUtf8(html);

    detail::ErrorSilencer silencer;
    htmlSAXHandler sax{};
    sax.startElement = OnStartElement;
    ImageCollector collector{nullptr, images, maxImages};
    htmlParserCtxtPtr ctxt = htmlCreatePushParserCtxt(&sax, &collector, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
    if (ctxt == nullptr) return images;
    collector.ctxt = ctxt;
    htmlCtxtUseOptions(ctxt, kHtmlParseOptions);
    // The push interface takes an int per chunk.
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    for (std::size_t at = 0; at < utf8.size() && ctxt->instate != XML_PARSER_EOF; at += kChunk) {
        const std::size_t size = std::min(kChunk, utf8.size() - at);
        htmlParseChunk(ctxt, utf8.data() + at, static_cast<int>(size), at + size == utf8.size());
    }
    htmlFreeParserCtxt(ctxt);
    return images;
}

std::u16string HtmlDecodeEntities(std::u16string_view text) {
    std::size_t amp = text.find(u'&');
    if (amp == std::u16string_view::npos) return std::u16string(text);
    std::u16string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    while (amp != std::u16string_view::npos) {
        char32_t codePoint;
        std::size_t end;
        if (ReadReference(text, amp, codePoint, end)) {
            out.append(text.substr(copied, amp - copied));
            AppendCodePoint(codePoint, out);
            copied = end;
            amp = text.find(u'&', end);
        } else {
            amp = text.find(u'&', amp + 1);
        }
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace platform
