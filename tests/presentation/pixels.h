// Small helpers for pixel-level checks.
#pragma once

#include <cstdlib>

#include "platform/gdiplus.h"

// The colour starts at 0, so a read that writes nothing looks like a transparent pixel.
inline platform::ARGB Pixel(platform::GpBitmap* b, int x, int y) {
    platform::ARGB c = 0;
    platform::GdipBitmapGetPixel(b, x, y, &c);
    return c;
}
// A bitmap's width and height.
inline platform::UINT W(platform::GpBitmap* b) {
    // Starts at 0, so a bitmap whose size cannot be read counts as empty.
    platform::UINT w = 0;
    platform::GdipGetImageWidth(platform::AsImage(b), &w);
    return w;
}
inline platform::UINT H(platform::GpBitmap* b) {
    platform::UINT h = 0;
    platform::GdipGetImageHeight(platform::AsImage(b), &h);
    return h;
}
// ARGB is unsigned, so the shift brings in zeros and the result lies between 0 and 255.
inline int Alpha(platform::ARGB c) { return static_cast<int>(c >> 24); }
inline int Red(platform::ARGB c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int Green(platform::ARGB c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int Blue(platform::ARGB c) { return static_cast<int>(c & 0xFF); }
// Channels within a tolerance: scaling and premultiplication round.
inline bool Near(platform::ARGB a, platform::ARGB b, int tolerance = 2) {
    // Compares channel by channel, because 0xA0000000 and 0xA1000000 differ by a single step of
    // alpha but by millions as plain numbers.
    return std::abs(Alpha(a) - Alpha(b)) <= tolerance && std::abs(Red(a) - Red(b)) <= tolerance &&
           std::abs(Green(a) - Green(b)) <= tolerance && std::abs(Blue(a) - Blue(b)) <= tolerance;
}

// A new bitmap filled with one colour.
inline platform::GpBitmap* Solid(int w, int h, platform::ARGB color) {
    using namespace platform;
    // The caller owns the bitmap returned.
    GpBitmap* b = nullptr;
    GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &b);
    GpGraphics* g = nullptr;
    GdipGetImageGraphicsContext(AsImage(b), &g);
    // Copies the colour as it stands, alpha included, instead of blending it with what the bitmap
    // already holds.
    GdipSetCompositingMode(g, CompositingModeSourceCopy);
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(color, &brush);
    GdipFillRectangleI(g, AsBrush(brush), 0, 0, w, h);
    GdipDeleteBrush(AsBrush(brush));
    GdipDeleteGraphics(g);
    return b;
}
