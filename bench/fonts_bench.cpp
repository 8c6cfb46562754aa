// Listing the font families as the settings pages do: the list itself, the
// first enumeration of a process (every reported family measured), and a
// later one, as when a page is shown again.
#include <benchmark/benchmark.h>

#include <QFontDatabase>
#include <QStringList>

#include <cstdlib>

#include "platform/fonts.h"
#include "platform/gdiplus.h"

using namespace platform;

namespace {

int CountFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM lParam) {
    ++*reinterpret_cast<int*>(lParam);
    return 1;
}

int EnumerateAll(HDC hdc) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    int count = 0;
    EnumFontFamiliesExW(hdc, &lf, CountFamily, reinterpret_cast<LPARAM>(&count), 0);
    return count;
}

// Registered first and run once, so it is the process's first enumeration;
// Qt's font database is read beforehand, since every font use pays for that,
// but no font is loaded yet.
void BM_FirstEnumeration(benchmark::State& state) {
    benchmark::DoNotOptimize(QFontDatabase::families());
    HDC hdc = GetDC(nullptr);
    int count = 0;
    for (auto _ : state) count = EnumerateAll(hdc);
    ReleaseDC(nullptr, hdc);
    state.counters["families"] = count;
}
BENCHMARK(BM_FirstEnumeration)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LaterEnumeration(benchmark::State& state) {
    HDC hdc = GetDC(nullptr);
    int count = EnumerateAll(hdc);
    for (auto _ : state) count = EnumerateAll(hdc);
    ReleaseDC(nullptr, hdc);
    state.counters["families"] = count;
}
BENCHMARK(BM_LaterEnumeration)->Unit(benchmark::kMillisecond);

void BM_ScalableFamilies(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(EnumScalableFontFamilies());
}
BENCHMARK(BM_ScalableFamilies)->Unit(benchmark::kMillisecond);

}  // namespace
