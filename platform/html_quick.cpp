// The first <img> of a description without libxml2 (html_quick.h).
//
// Nearly every item of a feed carries the same few shapes of HTML, and a
// hover text needs only the first image of them; starting libxml2's parser
// for that (its context, dictionary and buffers) costs more than the reading
// itself. This reader follows what libxml2's HTML parser does, step by step,
// for those shapes alone, and gives up on anything where the two could
// differ:
//
// - Before the image, libxml2 must be reading content: text, where '<'
//   starts a tag only before a letter, and start and end tags. A comment, a
//   doctype, a processing instruction, a script or style (whose content is
//   not markup), an element libxml2 treats apart (html, head, body, meta,
//   title, textarea, ...) or a name we do not know could hide an <img> or
//   show one that is not there, so none of them is read here. An end tag
//   before any start tag is refused too: closing with nothing open ends
//   libxml2's reading of the fragment.
// - Inside a tag, names are libxml2's HTML names (a letter, '_', ':' or '.',
//   then letters, digits, ':', '-', '_', '.'), in any case; a value is quoted,
//   or runs to a blank or '>'; blanks are the four of XML (no form feed).
//   Whatever libxml2 would skip as a bogus attribute ('/' not before '>', a
//   quote where a name belongs, ...) is refused, and so is a '<' inside a
//   tag and a tag the text ends in.
// - In the image's values, references decode as libxml2 decodes them: a
//   numeric one with or without its ';', a named one only with its ';' and
//   only when it is in our table (libxml2 knows more names, so an unknown
//   one is refused), '&' before no name stays as written. A numeric
//   reference to no character is refused (libxml2 cuts the value there).
// - Characters: NUL (libxml2 ends values at it and reads it as a blank in
//   text), the other C0 controls but tab, line feed and carriage return,
//   U+FFFE and U+FFFF, a byte order mark and lone surrogates are refused
//   anywhere up to the image's end. libxml2 reads the text as our UTF-8 of
//   it, which for everything else holds the same characters.
//
// What libxml2 hands over is then finished as html.cpp does: white space at
// the ends of a value removed, C1 codes read as Windows-1252, an image
// without a src skipped (here: refused), the first of repeated attributes
// kept (here: refused).
#include "platform/html_quick.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace platform::detail {

namespace {

// More tags than this before the image and the description is no
// plain one; libxml2's stack of open elements is then no longer easy to
// vouch for.
constexpr int kMaxTagsBefore = 256;
// libxml2 cuts names at 100 characters and reads the rest as another one.
constexpr std::size_t kMaxNameLength = 64;
constexpr std::size_t kMaxAttributes = 64;

// The elements that may stand before the image: libxml2 reads their content
// as markup, opens and closes them by its ordinary rules, and none of them
// changes how the text after it is read.
constexpr std::u16string_view kPlainElements[] = {
    u"a",      u"abbr",    u"article", u"aside",   u"b",       u"big",        u"blockquote", u"br",
    u"caption", u"center", u"cite",    u"code",    u"dd",      u"del",        u"div",        u"dl",
    u"dt",     u"em",      u"figcaption", u"figure", u"font",  u"footer",     u"h1",         u"h2",
    u"h3",     u"h4",      u"h5",      u"h6",      u"header",  u"hr",         u"i",          u"ins",
    u"li",     u"mark",    u"ol",      u"p",       u"picture", u"pre",        u"q",          u"s",
    u"section", u"small",  u"source",  u"span",    u"strike",  u"strong",     u"sub",        u"sup",
    u"table",  u"tbody",   u"td",      u"tfoot",   u"th",      u"thead",      u"time",       u"tr",
    u"tt",     u"u",       u"ul",
};

// Elements without content: an end tag of one is an odd thing, left to libxml2.
constexpr std::u16string_view kEmptyElements[] = {u"br", u"hr", u"source"};

// Named references we decode: Latin-1's (their values follow one another
// from U+00A0) and the common others, all with the values of libxml2's
// table (HTML 4's, with apos).
constexpr std::u16string_view kLatin1Names[96] = {
    u"nbsp",   u"iexcl",  u"cent",   u"pound",  u"curren", u"yen",    u"brvbar", u"sect",   u"uml",    u"copy",
    u"ordf",   u"laquo",  u"not",    u"shy",    u"reg",    u"macr",   u"deg",    u"plusmn", u"sup2",   u"sup3",
    u"acute",  u"micro",  u"para",   u"middot", u"cedil",  u"sup1",   u"ordm",   u"raquo",  u"frac14", u"frac12",
    u"frac34", u"iquest", u"Agrave", u"Aacute", u"Acirc",  u"Atilde", u"Auml",   u"Aring",  u"AElig",  u"Ccedil",
    u"Egrave", u"Eacute", u"Ecirc",  u"Euml",   u"Igrave", u"Iacute", u"Icirc",  u"Iuml",   u"ETH",    u"Ntilde",
    u"Ograve", u"Oacute", u"Ocirc",  u"Otilde", u"Ouml",   u"times",  u"Oslash", u"Ugrave", u"Uacute", u"Ucirc",
    u"Uuml",   u"Yacute", u"THORN",  u"szlig",  u"agrave", u"aacute", u"acirc",  u"atilde", u"auml",   u"aring",
    u"aelig",  u"ccedil", u"egrave", u"eacute", u"ecirc",  u"euml",   u"igrave", u"iacute", u"icirc",  u"iuml",
    u"eth",    u"ntilde", u"ograve", u"oacute", u"ocirc",  u"otilde", u"ouml",   u"divide", u"oslash", u"ugrave",
    u"uacute", u"ucirc",  u"uuml",   u"yacute", u"thorn",  u"yuml",
};

struct NamedReference {
    std::u16string_view name;
    char16_t value;
};

constexpr NamedReference kOtherNames[] = {
    {u"amp", u'&'},        {u"lt", u'<'},         {u"gt", u'>'},         {u"quot", u'"'},
    {u"apos", u'\''},      {u"OElig", 0x0152},    {u"oelig", 0x0153},    {u"Scaron", 0x0160},
    {u"scaron", 0x0161},   {u"Yuml", 0x0178},     {u"fnof", 0x0192},     {u"circ", 0x02C6},
    {u"tilde", 0x02DC},    {u"ensp", 0x2002},     {u"emsp", 0x2003},     {u"thinsp", 0x2009},
    {u"zwnj", 0x200C},     {u"zwj", 0x200D},      {u"lrm", 0x200E},      {u"rlm", 0x200F},
    {u"ndash", 0x2013},    {u"mdash", 0x2014},    {u"lsquo", 0x2018},    {u"rsquo", 0x2019},
    {u"sbquo", 0x201A},    {u"ldquo", 0x201C},    {u"rdquo", 0x201D},    {u"bdquo", 0x201E},
    {u"dagger", 0x2020},   {u"Dagger", 0x2021},   {u"bull", 0x2022},     {u"hellip", 0x2026},
    {u"permil", 0x2030},   {u"prime", 0x2032},    {u"Prime", 0x2033},    {u"lsaquo", 0x2039},
    {u"rsaquo", 0x203A},   {u"oline", 0x203E},    {u"frasl", 0x2044},    {u"euro", 0x20AC},
    {u"trade", 0x2122},    {u"larr", 0x2190},     {u"uarr", 0x2191},     {u"rarr", 0x2192},
    {u"darr", 0x2193},     {u"harr", 0x2194},     {u"minus", 0x2212},    {u"infin", 0x221E},
    {u"asymp", 0x2248},    {u"ne", 0x2260},       {u"le", 0x2264},       {u"ge", 0x2265},
    {u"spades", 0x2660},   {u"clubs", 0x2663},    {u"hearts", 0x2665},   {u"diams", 0x2666},
};

// 0 for a name we do not know.
char16_t NamedValue(std::u16string_view name) {
    for (std::size_t i = 0; i < std::size(kLatin1Names); ++i)
        if (kLatin1Names[i] == name) return static_cast<char16_t>(0xA0 + i);
    for (const NamedReference& reference : kOtherNames)
        if (reference.name == name) return reference.value;
    return 0;
}

// libxml2's blanks inside tags (IS_BLANK_CH): no form feed.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
// What html.cpp trims from the ends of a value.
bool IsTrimmed(char16_t c) { return IsBlank(c) || c == u'\f'; }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// libxml2's HTML names, for elements and attributes.
bool IsHtmlNameStart(char16_t c) { return IsAsciiLetter(c) || c == u'_' || c == u':' || c == u'.'; }
bool IsHtmlNameChar(char16_t c) { return IsHtmlNameStart(c) || IsAsciiDigit(c) || c == u'-'; }

// libxml2's names of references (the ASCII ones; others are refused).
bool IsReferenceNameStart(char16_t c) { return IsAsciiLetter(c) || c == u'_' || c == u':'; }
bool IsReferenceNameChar(char16_t c) { return IsReferenceNameStart(c) || IsAsciiDigit(c) || c == u'-' || c == u'.'; }

// What libxml2 takes as a character (IS_CHAR).
bool IsXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool EqualsLower(std::u16string_view name, std::u16string_view lower) {
    if (name.size() != lower.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char16_t c = name[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != lower[i]) return false;
    }
    return true;
}

template <std::size_t N>
bool IsOneOf(std::u16string_view name, const std::u16string_view (&names)[N]) {
    for (std::u16string_view known : names)
        if (EqualsLower(name, known)) return true;
    return false;
}

// The reading of one text; every Read... returns false for "not sure".
class Reader {
public:
    explicit Reader(std::u16string_view text) : s_(text) {}

    std::optional<std::vector<HtmlImage>> FirstImage() {
        bool opened = false;
        for (int tags = 0;; ++tags) {
            if (!SkipText()) return std::nullopt;
            if (at_ == s_.size()) return std::vector<HtmlImage>();
            // At '<'.
            if (tags > kMaxTagsBefore || at_ + 1 == s_.size()) return std::nullopt;
            if (s_[at_ + 1] == u'/') {
                if (!opened || !ReadEndTag()) return std::nullopt;
                continue;
            }
            ++at_;
            std::u16string_view name;
            if (!ReadElementName(name)) return std::nullopt;
            if (EqualsLower(name, u"img")) {
                HtmlImage image;
                if (!ReadImage(image)) return std::nullopt;
                std::vector<HtmlImage> images;
                images.push_back(std::move(image));
                return images;
            }
            if (!IsOneOf(name, kPlainElements) || !ReadAttributes(nullptr)) return std::nullopt;
            opened = true;
        }
    }

private:
    // Checks the character at at_ (a surrogate pair as one) and steps over it.
    bool Step() {
        const char16_t c = s_[at_];
        if (c < 0x20) {
            if (c != u'\t' && c != u'\n' && c != u'\r') return false;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            if (c >= 0xDC00 || at_ + 1 == s_.size() || s_[at_ + 1] < 0xDC00 || s_[at_ + 1] > 0xDFFF) return false;
            ++at_;
        } else if (c == 0xFEFF || c == 0xFFFE || c == 0xFFFF) {
            return false;
        }
        ++at_;
        return true;
    }

    // Text up to the next '<' that starts a tag (or the end). Any other '<'
    // is refused: libxml2 reads "<!", "</" and "<?" as markup of their own,
    // and the rest as text, which is not worth following here.
    bool SkipText() {
        while (at_ < s_.size()) {
            const char16_t c = s_[at_];
            if (c == u'<') {
                if (at_ + 1 < s_.size() && (IsAsciiLetter(s_[at_ + 1]) || s_[at_ + 1] == u'/')) return true;
                return false;
            }
            if (c < 0x80 && c >= 0x20) {
                ++at_;
                continue;
            }
            if (!Step()) return false;
        }
        return true;
    }

    void SkipBlanks() {
        while (at_ < s_.size() && IsBlank(s_[at_])) ++at_;
    }

    bool ReadHtmlName(std::u16string_view& name) {
        const std::size_t start = at_;
        if (at_ == s_.size() || !IsHtmlNameStart(s_[at_])) return false;
        while (at_ < s_.size() && IsHtmlNameChar(s_[at_])) ++at_;
        if (at_ - start > kMaxNameLength) return false;
        name = s_.substr(start, at_ - start);
        return true;
    }

    // An element's name, which must end at a blank, '>' or "/>".
    bool ReadElementName(std::u16string_view& name) {
        if (!ReadHtmlName(name) || at_ == s_.size()) return false;
        const char16_t c = s_[at_];
        return IsBlank(c) || c == u'>' || c == u'/';
    }

    // "</name>", blanks allowed before the '>'.
    bool ReadEndTag() {
        at_ += 2;
        std::u16string_view name;
        if (!ReadHtmlName(name) || !IsOneOf(name, kPlainElements) || IsOneOf(name, kEmptyElements)) return false;
        SkipBlanks();
        if (at_ == s_.size() || s_[at_] != u'>') return false;
        ++at_;
        return true;
    }

    struct Attribute {
        std::u16string_view name;
        bool hasValue = false;
        std::size_t valueStart = 0;  // in s_
        std::size_t valueEnd = 0;
    };

    struct Attributes {
        Attribute list[kMaxAttributes];
        std::size_t count = 0;
    };

    // The attributes of a tag up to and past its '>' or "/>", each kept in
    // `attributes` when it is given.
    bool ReadAttributes(Attributes* attributes) {
        SkipBlanks();
        for (;;) {
            if (at_ == s_.size()) return false;
            const char16_t c = s_[at_];
            if (c == u'>') {
                ++at_;
                return true;
            }
            if (c == u'/') {
                if (at_ + 1 == s_.size() || s_[at_ + 1] != u'>') return false;
                at_ += 2;
                return true;
            }
            Attribute attribute;
            if (!ReadHtmlName(attribute.name)) return false;
            SkipBlanks();
            if (at_ < s_.size() && s_[at_] == u'=') {
                ++at_;
                SkipBlanks();
                if (!ReadValue(attribute)) return false;
            }
            if (attributes != nullptr) {
                if (attributes->count == kMaxAttributes) return false;
                attributes->list[attributes->count++] = attribute;
            }
            SkipBlanks();
        }
    }

    bool ReadValue(Attribute& attribute) {
        if (at_ == s_.size()) return false;
        const char16_t quote = s_[at_];
        if (quote == u'"' || quote == u'\'') {
            ++at_;
            attribute.valueStart = at_;
            while (at_ < s_.size() && s_[at_] != quote) {
                const char16_t c = s_[at_];
                if (c == u'<') return false;
                if (c >= 0x20 && c < 0x80) {
                    ++at_;
                } else if (!Step()) {
                    return false;
                }
            }
            if (at_ == s_.size()) return false;
            attribute.valueEnd = at_++;
        } else {
            attribute.valueStart = at_;
            while (at_ < s_.size() && !IsBlank(s_[at_]) && s_[at_] != u'>') {
                const char16_t c = s_[at_];
                if (c == u'<' || c == u'"' || c == u'\'' || c == u'`') return false;
                if (!Step()) return false;
            }
            // An empty one, or one the text ends in.
            if (at_ == attribute.valueStart || at_ == s_.size()) return false;
            attribute.valueEnd = at_;
        }
        attribute.hasValue = true;
        return true;
    }

    bool ReadImage(HtmlImage& image) {
        Attributes attributes;
        if (!ReadAttributes(&attributes)) return false;
        const Attribute* src = nullptr;
        const Attribute* title = nullptr;
        const Attribute* alt = nullptr;
        for (std::size_t i = 0; i < attributes.count; ++i) {
            const Attribute& a = attributes.list[i];
            for (std::size_t j = 0; j < i; ++j) {
                const std::u16string_view other = attributes.list[j].name;
                if (a.name.size() == other.size() && EqualsLowerBoth(a.name, other)) return false;
            }
            if (!a.hasValue) continue;
            if (EqualsLower(a.name, u"src")) src = &a;
            else if (EqualsLower(a.name, u"title")) title = &a;
            else if (EqualsLower(a.name, u"alt")) alt = &a;
        }
        if (src == nullptr || !Decode(*src, image.src) || image.src.empty()) return false;
        if (title != nullptr && !Decode(*title, image.title)) return false;
        if (alt != nullptr && !Decode(*alt, image.alt)) return false;
        return true;
    }

    static bool EqualsLowerBoth(std::u16string_view a, std::u16string_view b) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            char16_t x = a[i], y = b[i];
            if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
            if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
            if (x != y) return false;
        }
        return true;
    }

    static void Append(char32_t cp, std::u16string& out) {
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }

    // A value as libxml2 hands it over, then as html.cpp finishes it. The
    // value ends before its quote, blank or '>', all in s_, so every
    // reference ends inside s_ too.
    bool Decode(const Attribute& attribute, std::u16string& out) const {
        const std::size_t end = attribute.valueEnd;
        out.clear();
        out.reserve(end - attribute.valueStart);
        for (std::size_t i = attribute.valueStart; i < end;) {
            if (s_[i] != u'&') {
                std::size_t run = i + 1;
                while (run < end && s_[run] != u'&') ++run;
                out.append(s_.substr(i, run - i));
                i = run;
                continue;
            }
            std::size_t j = i + 1;
            if (j < end && s_[j] == u'#') {
                ++j;
                const bool hex = j < end && (s_[j] == u'x' || s_[j] == u'X');
                if (hex) ++j;
                const std::size_t digits = j;
                char32_t value = 0;
                for (; j < end; ++j) {
                    const char16_t d = s_[j];
                    int digit;
                    if (IsAsciiDigit(d)) digit = d - u'0';
                    else if (hex && d >= u'a' && d <= u'f') digit = d - u'a' + 10;
                    else if (hex && d >= u'A' && d <= u'F') digit = d - u'A' + 10;
                    else break;
                    // As libxml2: it stops growing past the last code point.
                    if (value < 0x110000) value = value * (hex ? 16 : 10) + digit;
                }
                // No digits or no character: libxml2 ends the value there.
                if (j == digits || !IsXmlChar(value)) return false;
                if (j < end && s_[j] == u';') ++j;
                Append(value, out);
                i = j;
                continue;
            }
            if (j < end && IsReferenceNameStart(s_[j])) {
                while (j < end && IsReferenceNameChar(s_[j])) ++j;
                // libxml2 reads further when the name goes on in other
                // characters; s_[end] is the value's ASCII end.
                if (s_[j] >= 0x80) return false;
                const std::u16string_view name = s_.substr(i + 1, j - i - 1);
                if (s_[j] == u';') {
                    const char16_t value = NamedValue(name);
                    if (value == 0) return false;
                    out.push_back(value);
                    i = j + 1;
                } else {
                    // Without its ';' a name stays as written.
                    out.push_back(u'&');
                    out.append(name);
                    i = j;
                }
                continue;
            }
            if (j < end && s_[j] >= 0x80) return false;
            // '&' before no name stays as it is.
            out.push_back(u'&');
            i = j;
        }
        std::size_t first = 0;
        while (first < out.size() && IsTrimmed(out[first])) ++first;
        std::size_t last = out.size();
        while (last > first && IsTrimmed(out[last - 1])) --last;
        out.erase(last);
        out.erase(0, first);
        platform::ReadC1AsWindows1252(out);
        return true;
    }

    std::u16string_view s_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<std::vector<HtmlImage>> QuickFirstHtmlImage(std::u16string_view html) {
    return Reader(html).FirstImage();
}

}  // namespace platform::detail
