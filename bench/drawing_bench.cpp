// Composing the framed picture of a 900 x 300 strip, and one fade step's
// work: that picture scaled down into a frame of its size with high-quality
// interpolation.
#include <benchmark/benchmark.h>


#include <cstdlib>

#include "presentation/strip_composition.h"
#include "tests/presentation/pixels.h"

using namespace zandelle;

namespace {

// Builds the instance that both benchmarks compose from: one strip, a solid 900 x 300 picture and
// the eight frame pieces. The caller owns the result and hands it to Free.
_DOCKLET_STATE* MakeDocklet() {
    auto* s = new _DOCKLET_STATE{};
    s->iCurrentStrip = 0;
    s->iStripData = 12;
    s->stripStyle = _TEXT_STYLE{u"DejaVu Sans", 11, 0xFFFFFF, 255, 0, 160, TRUE, TRUE};
    for (GpBitmap** p : {&s->pLeftTopCorner, &s->pRightTopCorner, &s->pLeftBottomCorner, &s->pRightBottomCorner})
        *p = Solid(35, 35, 0xC0202020);
    // Each border piece is 2 pixels along its edge and 35 across it, the same thickness as the 35
    // x 35 corners.
    s->pTopBorder = Solid(2, 35, 0xC0202020);
    s->pBottomBorder = Solid(2, 35, 0xC0202020);
    s->pLeftBorder = Solid(35, 2, 0xC0202020);
    s->pRightBorder = Solid(35, 2, 0xC0202020);
    s->pStripImage = Solid(900, 300, 0xFFF0E0D0);
    auto* strip = new _COMIC_DATA{};
    lstrcpynW(strip->szComicTitle, u"Friday, 03/15/24", 501);
    lstrcpynW(strip->szComicLink, u"http://w.example/strips/2024/03/15", 2049);
    // This is the only strip, so the index 0 set above refers to it; from here on FreeStrips
    // releases it.
    AppendStrip(s, strip);
    return s;
}

// Images and strips are reached through the record, so the record itself goes last.
void Free(_DOCKLET_STATE* s) {
    FreeInstanceImages(s);
    FreeStrips(s);
    delete s;
}

void BM_ComposeStripPicture(benchmark::State& state) {
    _DOCKLET_STATE* s = MakeDocklet();
    for (auto _ : state) {
        GpBitmap* p = ComposeStripPicture(s);
        benchmark::DoNotOptimize(p);
        // Every pass composes a new picture, so it is released inside the loop, and the figure
        // includes that release.
        GdipDisposeImage(AsImage(p));
    }
    Free(s);
}
BENCHMARK(BM_ComposeStripPicture)->Unit(benchmark::kMillisecond);

void BM_FadeStepScale(benchmark::State& state) {
    _DOCKLET_STATE* s = MakeDocklet();
    // Composed once before the loop, which leaves only the frame's creation, scaling and disposal
    // in the timing.
    GpBitmap* picture = ComposeStripPicture(s);
    UINT w = 0, h = 0;
    GdipGetImageWidth(AsImage(picture), &w);
    GdipGetImageHeight(AsImage(picture), &h);
    for (auto _ : state) {
        GpBitmap* frame = nullptr;
        // With a null buffer GDI+ allocates the frame's pixels itself, so the stride can be 0.
        GdipCreateBitmapFromScan0(static_cast<int>(w), static_cast<int>(h), 0, PixelFormat32bppPARGB, nullptr, &frame);
        GpGraphics* g = nullptr;
        GdipGetImageGraphicsContext(AsImage(frame), &g);
        GdipSetInterpolationMode(g, InterpolationModeHighQuality);
        // Step 12 of 25: the picture at 12/25 of its size, centred across.
        const float fw = w * 12.0f / 25, fh = h * 12.0f / 25;
        // Only x is centred; the top stays at 0. A picture 1000 wide gives fw = 480 and a left
        // edge of 260.
        GdipDrawImageRect(g, AsImage(picture), (w - fw) / 2, 0, fw, fh);
        GdipDeleteGraphics(g);
        GdipDisposeImage(AsImage(frame));
    }
    GdipDisposeImage(AsImage(picture));
    Free(s);
}
BENCHMARK(BM_FadeStepScale)->Unit(benchmark::kMillisecond);

}  // namespace
