#include "platform/gdiplus.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <atomic>
#include <mutex>
#include <set>

#include "platform/qt_bridge.h"
#include "platform/text.h"

namespace platform {

struct GpImage {
    QImage pixels;
};
struct GpBitmap : GpImage {};

namespace {
std::mutex gMutex;
std::set<UINT_PTR> gTokens;
UINT_PTR gNextToken = 1;
std::atomic<int> gInjectedFailure{Ok};
}  // namespace

GpStatus GdiplusStartup(UINT_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput*) {
    if (token == nullptr || input == nullptr) return InvalidParameter;
    if (GpStatus injected = static_cast<GpStatus>(gInjectedFailure.load()); injected != Ok) return injected;
    if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return GdiplusNotInitialized;
    std::lock_guard<std::mutex> lock(gMutex);
    *token = gNextToken++;
    gTokens.insert(*token);
    return Ok;
}

void GdiplusShutdown(UINT_PTR token) {
    std::lock_guard<std::mutex> lock(gMutex);
    gTokens.erase(token);
}

int GdiplusActiveTokens() {
    std::lock_guard<std::mutex> lock(gMutex);
    return static_cast<int>(gTokens.size());
}

void SetGdiplusStartupFailure(GpStatus status) { gInjectedFailure = status; }

GpStatus GdipLoadImageFromFile(LPCWSTR filename, GpImage** image) {
    if (filename == nullptr || image == nullptr) return InvalidParameter;
    *image = nullptr;
    std::u16string_view name = WideView(filename);
    QImageReader reader(QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())));
    QImage pixels = reader.read();
    if (pixels.isNull())
        return reader.error() == QImageReader::FileNotFoundError ? FileNotFound : UnknownImageFormat;
    auto* result = new GpBitmap;
    result->pixels = pixels.convertToFormat(QImage::Format_ARGB32);
    *image = result;
    return Ok;
}

GpStatus GdipDisposeImage(GpImage* image) {
    if (image == nullptr) return InvalidParameter;
    delete static_cast<GpBitmap*>(image);
    return Ok;
}

GpStatus GdipGetImageWidth(GpImage* image, UINT* width) {
    if (image == nullptr || width == nullptr) return InvalidParameter;
    *width = static_cast<UINT>(image->pixels.width());
    return Ok;
}

GpStatus GdipGetImageHeight(GpImage* image, UINT* height) {
    if (image == nullptr || height == nullptr) return InvalidParameter;
    *height = static_cast<UINT>(image->pixels.height());
    return Ok;
}

GpStatus GdipCreateBitmapFromScan0(int width, int height, GpBitmap** bitmap) {
    if (bitmap == nullptr || width <= 0 || height <= 0) return InvalidParameter;
    QImage pixels(width, height, QImage::Format_ARGB32);
    if (pixels.isNull()) return OutOfMemory;
    pixels.fill(Qt::transparent);
    auto* result = new GpBitmap;
    result->pixels = std::move(pixels);
    *bitmap = result;
    return Ok;
}

const QImage* ImageOf(GpImage* image) { return image ? &image->pixels : nullptr; }

GpImage* ImageFromQImage(const QImage& pixels) {
    auto* result = new GpBitmap;
    result->pixels = pixels.copy();
    return result;
}

}  // namespace platform
