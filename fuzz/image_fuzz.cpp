// The image decoding: any bytes load as a bounded 32-bit image or are
// refused, and a loaded image answers its size and pixels.
//
// Input: the file's bytes (PNG, JPEG, GIF, BMP or anything).
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/gdiplus.h"
#include "platform/text.h"

using namespace platform;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::InitializeOffscreenQt();
    fuzzsupport::AnswerMessageBoxesSilently();
    static UINT_PTR token = 0;
    GdiplusStartupInput input{};
    input.GdiplusVersion = 1;
    if (GdiplusStartup(&token, &input, nullptr) != Ok) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1024 * 1024) return 0;
    const std::string path = fuzzsupport::ScratchFolder() + "/image";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    GpBitmap* bitmap = nullptr;
    const GpStatus status = GdipCreateBitmapFromFile(Utf8ToUtf16(path).c_str(), &bitmap);
    if (status != Ok) {
        if (bitmap != nullptr) std::abort();  // a failed call leaves no image
        return 0;
    }
    UINT width = 0, height = 0;
    GdipGetImageWidth(AsImage(bitmap), &width);
    GdipGetImageHeight(AsImage(bitmap), &height);
    if (width == 0 || height == 0 || width > 16384 || height > 16384) std::abort();
    ARGB color = 0;
    GdipBitmapGetPixel(bitmap, 0, 0, &color);
    GdipBitmapGetPixel(bitmap, static_cast<int>(width) - 1, static_cast<int>(height) - 1, &color);
    GpImage* thumbnail = nullptr;
    if (GdipGetImageThumbnail(AsImage(bitmap), 16, 16, &thumbnail, nullptr, nullptr) == Ok)
        GdipDisposeImage(thumbnail);
    GdipDisposeImage(AsImage(bitmap));
    return 0;
}
