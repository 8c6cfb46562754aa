// The HTML feeds carry in their items, and the addresses in it: any text
// gives its images (never more than asked for), the quick reading of the
// first image gives what libxml2 gives wherever it answers, any reference
// resolves or gives nothing, and decoding references never lengthens a text.
//
// Input: a line with the base address, a line with a reference, then the
// HTML (UTF-8). The HTML's bytes are also read as UTF-16 code units, so the
// quick reading meets lone surrogates and every control character too.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/html.h"
#include "platform/html_quick.h"
#include "platform/text.h"
#include "platform/url.h"

using namespace platform;

namespace {

bool Same(const HtmlImage& a, const HtmlImage& b) { return a.src == b.src && a.title == b.title && a.alt == b.alt; }

void CheckQuickReading(std::u16string_view html) {
    const std::optional<std::vector<HtmlImage>> quick = detail::QuickFirstHtmlImage(html);
    if (!quick) return;
    const std::vector<HtmlImage> parsed = detail::ParsedHtmlImages(html, 1);
    if (quick->size() != parsed.size()) std::abort();
    if (!quick->empty() && !Same(quick->front(), parsed.front())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    fuzzsupport::Lines lines(data, size);
    const std::u16string base = Utf8ToUtf16(lines.Next());
    const std::u16string reference = Utf8ToUtf16(lines.Next());
    const std::u16string html = Utf8ToUtf16(lines.rest);

    CheckQuickReading(html);
    std::u16string units(lines.rest.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(lines.rest[2 * i]) |
                                         static_cast<unsigned char>(lines.rest[2 * i + 1]) << 8);
    CheckQuickReading(units);

    if (HtmlImages(html, 3).size() > 3) std::abort();
    for (const HtmlImage& image : HtmlImages(html)) {
        if (image.src.empty()) std::abort();
        ResolveUrl(base, image.src);
    }
    // Every reference is at least four characters ("&lt;") and gives at
    // most two.
    if (HtmlDecodeEntities(html).size() > html.size()) std::abort();

    const std::u16string resolved = ResolveUrl(base, reference);
    // A result has a scheme, so resolving the empty reference against it
    // gives it again, its fragment aside (and the blanks at its end, which
    // a base loses).
    if (!resolved.empty() && resolved.back() > u' ') {
        const std::u16string again = ResolveUrl(resolved, u"");
        if (again != resolved.substr(0, resolved.find(u'#'))) std::abort();
    }
    return 0;
}
