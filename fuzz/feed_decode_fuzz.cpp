// The feed's decoding: any bytes under any Content-Type give well-formed
// UTF-16 (what does not decode is U+FFFD, never half a surrogate pair), and
// the UTF-8 decoding gives the same text.
//
// Input: the Content-Type line, then the body's bytes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/http.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    fuzzsupport::Lines lines(data, size);
    const std::string contentType(lines.Next());
    const std::u16string text = platform::DecodeFeedText(std::string(lines.rest), contentType);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
        if (low || (high && (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF))) {
            std::fprintf(stderr, "half a surrogate pair at %zu\n", i);
            std::abort();
        }
        if (high) ++i;
    }
    if (platform::DecodeFeedTextUtf8(std::string(lines.rest), contentType) != platform::Utf16ToUtf8(text)) {
        std::fprintf(stderr, "the UTF-8 decoding differs\n");
        std::abort();
    }
    return 0;
}
