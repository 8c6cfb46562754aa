// The HTML feeds carry in their items, and the addresses in it: any text
// gives its images (never more than asked for), any reference resolves or
// gives nothing, and decoding references never lengthens a text.
//
// Input: a line with the base address, a line with a reference, then the
// HTML (UTF-8).
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/html.h"
#include "platform/text.h"
#include "platform/url.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    fuzzsupport::Lines lines(data, size);
    const std::u16string base = Utf8ToUtf16(lines.Next());
    const std::u16string reference = Utf8ToUtf16(lines.Next());
    const std::u16string html = Utf8ToUtf16(lines.rest);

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
