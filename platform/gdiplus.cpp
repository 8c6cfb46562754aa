// Start-up and shutdown, system colours, and the Qt bridge of the images.
// Bitmaps live in gdiplus_images.cpp, graphics and paths in
// gdiplus_drawing.cpp, fonts and text in gdiplus_text.cpp.
#include "platform/gdiplus.h"

#include <QGuiApplication>
#include <QPalette>

#include <atomic>
#include <mutex>
#include <set>

#include "platform/qt_bridge.h"

namespace platform {

namespace {
std::mutex gMutex;
std::set<UINT_PTR> gTokens;
UINT_PTR gNextToken = 1;
std::atomic<int> gInjectedFailure{Ok};

COLORREF ToColorref(const QColor& c) {
    return static_cast<COLORREF>(c.red()) | (static_cast<COLORREF>(c.green()) << 8) |
           (static_cast<COLORREF>(c.blue()) << 16);
}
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

COLORREF GetSysColor(int index) {
    QPalette::ColorRole role;
    COLORREF fallback;
    // The fallbacks are the colours of a default Windows desktop, for a
    // program that has no style to ask (a console tool, a test without Qt).
    switch (index) {
        case COLOR_MENU: role = QPalette::Window; fallback = 0x00F0F0F0; break;
        case COLOR_WINDOW: role = QPalette::Base; fallback = 0x00FFFFFF; break;
        case COLOR_MENUTEXT: role = QPalette::WindowText; fallback = 0x00000000; break;
        case COLOR_BTNFACE: role = QPalette::Button; fallback = 0x00F0F0F0; break;
        default: return 0;
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return fallback;
    return ToColorref(QGuiApplication::palette().color(QPalette::Active, role));
}

const QImage* ImageOf(GpImage* image) { return image ? &image->pixels : nullptr; }

GpImage* ImageFromQImage(const QImage& pixels) {
    auto* result = new GpBitmap;
    if (pixels.format() == QImage::Format_ARGB32 || pixels.format() == QImage::Format_ARGB32_Premultiplied)
        result->pixels = pixels.copy();
    else
        result->pixels = pixels.convertToFormat(QImage::Format_ARGB32);
    return result;
}

}  // namespace platform
