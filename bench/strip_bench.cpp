// From the click to the full-opacity window for a 900 x 300 GIF served on
// 127.0.0.1, split into its steps: download and decode, composition, and
// the 25-step fade into a layered window; and one whole opening of a
// 5000 x 5000 PNG, the largest strip a feed is likely to send.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>

#include <cstdlib>
#include <string>

#include "presentation/strip_composition.h"
#include "presentation/strip_window.h"
#include "retrieval/strip_download.h"
#include "tests/presentation/pixels.h"
#include "tests/support/http_server.h"

using namespace zandelle;

namespace {

// A 900 x 300 GIF of four colour bands, written without compression tricks:
// 9-bit codes with a clear code often enough that the code size never grows.
std::string Gif(int w, int h) {
    std::string g = "GIF89a";
    auto put16 = [&](int v) {
        g += static_cast<char>(v & 0xFF);
        g += static_cast<char>((v >> 8) & 0xFF);
    };
    put16(w);
    put16(h);
    g += static_cast<char>(0xF7);  // global colour table of 256 entries
    g += '\0';
    g += '\0';
    for (int i = 0; i < 256; ++i) {
        g += static_cast<char>(i);
        g += static_cast<char>(255 - i);
        g += static_cast<char>((i * 7) & 0xFF);
    }
    g += ',';
    put16(0);
    put16(0);
    put16(w);
    put16(h);
    g += '\0';
    g += static_cast<char>(8);  // minimum code size
    std::string data;
    unsigned acc = 0;
    int bits = 0;
    auto code = [&](unsigned c) {
        acc |= c << bits;
        bits += 9;
        while (bits >= 8) {
            data += static_cast<char>(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    };
    int run = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (run == 0) code(256);
            code(static_cast<unsigned>((x / 225) * 60 + (y / 100) * 10));
            run = (run + 1) % 250;
        }
    code(257);
    if (bits > 0) data += static_cast<char>(acc & 0xFF);
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - i);
        g += static_cast<char>(n);
        g += data.substr(i, n);
    }
    g += '\0';
    g += ';';
    return g;
}

std::string Png(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(250, 240, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

struct Fixture {
    testsupport::HttpTestServer server;
    _DOCKLET_STATE* lpData = new _DOCKLET_STATE{};
    // The 900 x 300 GIF, or a PNG of the side given.
    explicit Fixture(int iPngSide = 0) {
        testsupport::Reply image;
        image.body = iPngSide > 0 ? Png(iPngSide, iPngSide) : Gif(900, 300);
        image.headers = {{"Content-Type", iPngSide > 0 ? "image/png" : "image/gif"}};
        server.On("/strip", image);
        auto* strip = new _COMIC_DATA{};
        lstrcpynW(strip->szImageURL, Utf8ToUtf16(server.Url("/strip")).c_str(), 2049);
        lstrcpynW(strip->szImageFileName, iPngSide > 0 ? u"bench-strip.png" : u"bench-strip.gif", 261);
        lstrcpynW(strip->szComicTitle, u"Friday, 03/15/24", 501);
        lstrcpynW(strip->szComicLink, u"http://w.example/strips/2024/03/15", 2049);
        AppendStrip(lpData, strip);
        lpData->iCurrentStrip = 0;
        lpData->iStripData = 12;
        lpData->stripStyle = _TEXT_STYLE{u"DejaVu Sans", 11, 0xFFFFFF, 255, 0, 160, TRUE, TRUE};
        for (GpBitmap** p : {&lpData->pLeftTopCorner, &lpData->pRightTopCorner, &lpData->pLeftBottomCorner,
                             &lpData->pRightBottomCorner})
            *p = Solid(35, 35, 0xC0202020);
        lpData->pTopBorder = Solid(2, 35, 0xC0202020);
        lpData->pBottomBorder = Solid(2, 35, 0xC0202020);
        lpData->pLeftBorder = Solid(35, 2, 0xC0202020);
        lpData->pRightBorder = Solid(35, 2, 0xC0202020);
    }
    ~Fixture() {
        FreeInstanceImages(lpData);
        FreeStrips(lpData);
        delete lpData;
    }
};

void Drop(GpBitmap*& p) {
    if (p) GdipDisposeImage(AsImage(p));
    p = nullptr;
}

void BM_DownloadAndDecode(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        Drop(f.lpData->pStripImage);
        LoadStripImage(f.lpData);
        if (f.lpData->pStripImage == nullptr) state.SkipWithError("no picture");
    }
}
BENCHMARK(BM_DownloadAndDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Compose(benchmark::State& state) {
    Fixture f;
    LoadStripImage(f.lpData);
    for (auto _ : state) {
        GpBitmap* p = ComposeStripPicture(f.lpData);
        GdipDisposeImage(AsImage(p));
    }
}
BENCHMARK(BM_Compose)->Unit(benchmark::kMillisecond);

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

HWND NewLayeredWindow() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"BenchStrip";
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, u"BenchStrip", u"", WS_POPUP, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
}

void BM_FadeIn(benchmark::State& state) {
    Fixture f;
    LoadStripImage(f.lpData);
    GpBitmap* picture = ComposeStripPicture(f.lpData);
    HWND w = NewLayeredWindow();
    UpdateStripWindow(w, picture, 0);
    for (auto _ : state) ShowStripWindowAnimated(w, picture, nullptr, FADE_STEPS);
    DestroyWindow(w);
    GdipDisposeImage(AsImage(picture));
}
BENCHMARK(BM_FadeIn)->Unit(benchmark::kMillisecond);

// One opening as the strip thread does it, from nothing held to the window
// at full opacity: download, decode, frame, drop the strip image, fade in.
void BM_OpenLargeStrip(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Drop(f.lpData->pStripImage);
        Drop(f.lpData->pStripComposite);
        HWND w = NewLayeredWindow();
        LoadStripImage(f.lpData);
        f.lpData->pStripComposite = ComposeStripPicture(f.lpData);
        Drop(f.lpData->pStripImage);
        if (f.lpData->pStripComposite == nullptr) state.SkipWithError("no picture");
        UpdateStripWindow(w, f.lpData->pStripComposite, 0);
        ShowStripWindowAnimated(w, f.lpData->pStripComposite, nullptr, FADE_STEPS);
        DestroyWindow(w);
    }
}
BENCHMARK(BM_OpenLargeStrip)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CACHE_HOME", "/tmp/zandelle-bench-cache", 1);
    QApplication app(argc, argv);
    platform::InitializeUiThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::ShutdownUiThread();
    return 0;
}
