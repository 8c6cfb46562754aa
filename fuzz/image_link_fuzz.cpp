// The image link: the two expressions over a description, and the URL
// decoding of file names, with buffers exactly as large as the capacities
// they are said to have, so a write past one is the sanitizer's to see.
//
// Input: the address expression line, the file-name expression line, then
// the description (UTF-8).
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "retrieval/image_link.h"

using namespace zandelle;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    fuzzsupport::Lines lines(data, size);
    const std::u16string urlExpression = Utf8ToUtf16(lines.Next());
    const std::u16string fileExpression = Utf8ToUtf16(lines.Next());
    const std::u16string description = Utf8ToUtf16(lines.rest);

    std::vector<WCHAR> url(IMAGE_URL_CAPACITY), fileName(IMAGE_FILE_NAME_CAPACITY);
    if (ExtractImageLink(description.c_str(), urlExpression.c_str(), fileExpression.c_str(), url.data(),
                         fileName.data())) {
        // The address is at most 260 bytes of UTF-8.
        if (Utf16ToUtf8(WideView(url.data())).size() > IMAGE_ADDRESS_BYTES - 1) std::abort();
    }

    // The decoding at its full capacity and at a tight one.
    for (size_t capacity : {description.size() + 1, size_t{1} + description.size() % 7}) {
        std::vector<WCHAR> out(capacity);
        DecodeUrlText(description.c_str(), out.data(), static_cast<int>(capacity));
        if (WideView(out.data()).size() > WideView(description.c_str()).size()) std::abort();
    }
    return 0;
}
