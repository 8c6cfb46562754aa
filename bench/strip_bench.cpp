// From the click to the full-opacity strip window, against the download and
// decode alone, for a 900 x 300 GIF and a 4000 x 1400 PNG served on
// 127.0.0.1; one run gives both, so their ratio reads off it:
//
//   DownloadAndDecode/<size>   the transfer and the decode (LoadStripImage,
//                              nothing of the strip held before, not even
//                              its file's bytes)
//   ClickToFullOpacity/<size>  the click on the dock icon (ToggleStripWindow)
//                              to the window painted at full opacity: the
//                              thread, the download and decode, the framed
//                              picture, the placing and the 25-step fade, the
//                              UI thread running its event loop meanwhile
//                              as the dock's does
//   Compose/<size>, FadeIn/<size>  the two steps after the decode, alone
//
// The screen is a 5120 x 2880 one, so that the 4000 x 1400 strip opens at
// its own size (the most a window of it costs): a smaller screen would fit
// it down and make everything after the decode cheaper.
//
// A shared machine's speed drifts over seconds; the two are best compared
// with their repetitions interleaved:
//
//   strip_bench --benchmark_filter='(Download|Click)' --benchmark_repetitions=9 \
//               --benchmark_enable_random_interleaving=true
//
// ClickToFullOpacity also tells what the open window costs in memory, from
// its first opening in the process (later ones reuse the heap the first
// left): open_MB, the resident set (VmRSS) with the window open at full
// opacity over the resident set just before the click, nothing of the
// strip held then; peak_MB, the highest resident set (VmHWM, reset at the
// click through /proc/self/clear_refs) over the same.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "platform/qt_bridge.h"
#include "presentation/strip_composition.h"
#include "presentation/strip_window.h"
#include "retrieval/strip_download.h"
#include "tests/presentation/pixels.h"
#include "tests/support/http_server.h"

using namespace zandelle;

namespace {

// A GIF of four colour bands, written without compression tricks: 9-bit
// codes with a clear code often enough that the code size never grows.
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

// A PNG drawn as a strip is: panels on white with black borders, figures,
// balloons with lettering and some shading, saved as Qt saves a PNG.
std::string Png(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const int panels = 4, gap = w / 80, pw = (w - gap * (panels + 1)) / panels, ph = h - 2 * gap;
        QFont font("DejaVu Sans", h / 24, QFont::Bold);
        p.setFont(font);
        for (int i = 0; i < panels; ++i) {
            const QRect panel(gap + i * (pw + gap), gap, pw, ph);
            p.fillRect(panel, QColor(235 - 10 * i, 240, 250));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(250, 215, 175));
            p.drawEllipse(QPoint(panel.left() + pw / 3, panel.top() + ph * 3 / 5), pw / 8, ph / 6);
            p.setBrush(QColor(70, 110, 180));
            p.drawRoundedRect(panel.left() + pw / 5, panel.top() + ph * 3 / 4, pw / 4, ph / 4, 20, 20);
            p.setBrush(QColor(200, 60, 50));
            p.drawEllipse(QPoint(panel.left() + pw * 2 / 3, panel.top() + ph * 2 / 3), pw / 9, ph / 5);
            p.setPen(QPen(QColor(60, 60, 60), 2));
            for (int y = panel.top() + ph / 2; y < panel.bottom(); y += 12)
                p.drawLine(panel.right() - pw / 6, y, panel.right() - 10, y + 8);
            p.setPen(QPen(Qt::black, 3));
            p.setBrush(Qt::white);
            const QRect balloon(panel.left() + pw / 10, panel.top() + ph / 12, pw * 4 / 5, ph / 4);
            p.drawEllipse(balloon);
            p.setPen(Qt::black);
            p.drawText(balloon, Qt::AlignCenter, i % 2 ? "WELL, NO." : "MONDAY AGAIN?");
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::black, std::max(2, w / 700)));
            p.drawRect(panel);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

struct StripCase {
    const char* name;
    int width, height;
    bool gif;
};
const StripCase kCases[] = {{"900x300", 900, 300, true}, {"4000x1400", 4000, 1400, false}};

LRESULT DockProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// An instance as the docklet has it once its feed has been read: one strip
// served on 127.0.0.1, the skin of solid elements, captions above and
// below, a dock window owning the strip window, its class registered.
struct Fixture {
    testsupport::HttpTestServer server;
    _DOCKLET_STATE* lpData = new _DOCKLET_STATE{};
    WCHAR szClassName[MAX_CLASS_NAME]{};

    explicit Fixture(const StripCase& c) {
        testsupport::Reply image;
        image.body = c.gif ? Gif(c.width, c.height) : Png(c.width, c.height);
        image.headers = {{"Content-Type", c.gif ? "image/gif" : "image/png"}};
        server.On("/strip", image);
        auto* strip = new _COMIC_DATA{};
        lstrcpynW(strip->szImageURL, Utf8ToUtf16(server.Url("/strip")).c_str(), 2049);
        lstrcpynW(strip->szImageFileName, c.gif ? u"bench-strip.gif" : u"bench-strip.png", 261);
        lstrcpynW(strip->szComicTitle, u"Friday, 03/15/24", 501);
        lstrcpynW(strip->szComicLink, u"http://w.example/strips/2024/03/15", 2049);
        AppendStrip(lpData, strip);
        lpData->iCurrentStrip = 0;
        lpData->iCurrentProfile = -1;
        lpData->iStripData = 12;
        lpData->ptStripPos = POINT{-1, -1};
        lpData->stripStyle = _TEXT_STYLE{u"DejaVu Sans", 11, 0xFFFFFF, 255, 0, 160, TRUE, TRUE};
        for (GpBitmap** p : {&lpData->pLeftTopCorner, &lpData->pRightTopCorner, &lpData->pLeftBottomCorner,
                             &lpData->pRightBottomCorner})
            *p = Solid(35, 35, 0xC0202020);
        lpData->pTopBorder = Solid(2, 35, 0xC0202020);
        lpData->pBottomBorder = Solid(2, 35, 0xC0202020);
        lpData->pLeftBorder = Solid(35, 2, 0xC0202020);
        lpData->pRightBorder = Solid(35, 2, 0xC0202020);

        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = DockProc;
            wc.lpszClassName = u"BenchDock";
            return RegisterClassExW(&wc) != 0;
        }();
        (void)registered;
        lpData->hwndDocklet = CreateWindowExW(0, u"BenchDock", u"", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                                              nullptr, nullptr);
        BuildStripClassName(szClassName, lpData->hwndDocklet);
        RegisterStripWindowClass(nullptr, szClassName);
    }
    ~Fixture() {
        if (lpData->hwndStrip != nullptr) DestroyWindow(lpData->hwndStrip);
        StopInstanceThreads(lpData);
        FreeInstanceImages(lpData);
        FreeStrips(lpData);
        UnregisterClassW(szClassName, nullptr);
        DestroyWindow(lpData->hwndDocklet);
        delete lpData;
    }
    // Nothing of the strip held, its file's bytes included: the next
    // opening downloads it again.
    void Forget() { DropStripPictures(lpData); }
};

// The process's resident set now (VmRSS) or at its highest (VmHWM), in kB.
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The UI thread as the dock runs it: its event loop, asleep until the
// strip thread carries a call to it or a paint is due, until the thread has
// returned (the layer's responsive wait, woken by the thread's end); then
// what was left to paint.
void RunEventLoopUntilEnded(HANDLE hThread) {
    WaitForThreadResponsive(hThread);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void DownloadAndDecode(benchmark::State& state, const StripCase& c) {
    Fixture f(c);
    for (auto _ : state) {
        f.Forget();
        LoadStripImage(f.lpData);
        if (f.lpData->pStripImage == nullptr) state.SkipWithError("no picture");
    }
}

// The memory figures of each case's first opening in the process.
std::map<std::string, std::pair<double, double>> gFirstOpening;

void ClickToFullOpacity(benchmark::State& state, const StripCase& c) {
    Fixture f(c);
    for (auto _ : state) {
        const long idle = StatusKb("VmRSS");
        ResetPeak();
        if (!ToggleStripWindow(f.lpData)) state.SkipWithError("no click");
        RunEventLoopUntilEnded(f.lpData->hStripThread);
        if (AnyThreadRunning(f.lpData)) state.SkipWithError("a thread still runs");
        int opacity = -1;
        if (f.lpData->hwndStrip == nullptr || !IsWindowVisible(f.lpData->hwndStrip) ||
            !platform::LayeredWindowPicture(f.lpData->hwndStrip, nullptr, &opacity) || opacity != 255)
            state.SkipWithError("the window is not at full opacity");
        state.PauseTiming();
        if (gFirstOpening.count(c.name) == 0)
            gFirstOpening[c.name] = {(StatusKb("VmRSS") - idle) / 1024.0, (StatusKb("VmHWM") - idle) / 1024.0};
        // Gone at once, without the fade-out, and everything of the strip
        // with it.
        DestroyWindow(f.lpData->hwndStrip);
        f.Forget();
        state.ResumeTiming();
    }
    state.counters["open_MB"] = gFirstOpening[c.name].first;
    state.counters["peak_MB"] = gFirstOpening[c.name].second;
}

void Compose(benchmark::State& state, const StripCase& c) {
    Fixture f(c);
    LoadStripImage(f.lpData);
    for (auto _ : state) {
        GpBitmap* p = ComposeStripPicture(f.lpData);
        GdipDisposeImage(AsImage(p));
    }
}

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

// The fade on the UI thread (as the closing one runs), its paints included.
void FadeIn(benchmark::State& state, const StripCase& c) {
    Fixture f(c);
    LoadStripImage(f.lpData);
    GpBitmap* picture = ComposeStripPicture(f.lpData);
    HWND w = NewLayeredWindow();
    UpdateStripWindow(w, picture, 0);
    for (auto _ : state) {
        ShowStripWindowAnimated(w, picture, nullptr, FADE_STEPS);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    DestroyWindow(w);
    GdipDisposeImage(AsImage(picture));
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CACHE_HOME", "/tmp/zandelle-bench-cache", 1);
    QApplication app(argc, argv);
    platform::InitializeUiThread();
    platform::SetScreenSizeOverride(5120, 2880);
    for (const StripCase& c : kCases) {
        const std::string size = c.name;
        benchmark::RegisterBenchmark(("DownloadAndDecode/" + size).c_str(), DownloadAndDecode, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("ClickToFullOpacity/" + size).c_str(), ClickToFullOpacity, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Compose/" + size).c_str(), Compose, c)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("FadeIn/" + size).c_str(), FadeIn, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::ShutdownUiThread();
    return 0;
}
