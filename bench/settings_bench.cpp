// Load and save of a docklet with 100 profiles (half feeds, half dated
// patterns) in a real INI file on the disk.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/docklet_state.h"
#include "core/profiles.h"
#include "core/settings_store.h"

using namespace zandelle;
namespace fs = std::filesystem;

namespace {

constexpr int kProfiles = 100;

// Builds an instance with kProfiles profiles whose titles come from titleFormat, which must take
// exactly one int, the profile's index. The caller releases it with Free.
_DOCKLET_STATE* MakeDocklet(LPCWSTR titleFormat = u"Profile number %d") {
    auto* s = new _DOCKLET_STATE{};
    SetBuiltInDefaults(s);
    for (int i = 0; i < kProfiles; ++i) {
        _PROFILE_DATA* p = CreateDefaultProfile();
        // Odd indices become dated profiles, even ones stay feeds: 50 of each out of 100.
        if (i % 2 == 1) {
            // The default profile carries feed data. It is deleted through its real type before
            // the dated record takes its place, and iProfileType changes along with the pointer so
            // that the two agree.
            delete static_cast<_RSS_PROFILE_DATA*>(p->lpProfileData);
            auto* dated = new _GOCOMICS_PROFILE_DATA{};
            lstrcpynW(dated->szURLPattern, DEFAULT_URL_PATTERN, 2049);
            lstrcpynW(dated->szLinkPattern, DEFAULT_LINK_PATTERN, 2049);
            lstrcpynW(dated->szFileNamePattern, DEFAULT_FILE_NAME_PATTERN, 261);
            dated->iDays = 15;
            p->iProfileType = PROFILE_TYPE_GOCOMICS;
            p->lpProfileData = dated;
        }
        StringCchPrintfW(p->szProfileTitle, 500, titleFormat, i);
        s->profiles.Append(p);
    }
    // The count is kept apart from the list, so it is set here to match the appended profiles.
    s->iProfiles = kProfiles;
    s->iCurrentProfile = 0;
    return s;
}

void Free(_DOCKLET_STATE* s) {
    FreeProfiles(s);
    FreeStrips(s);
    delete s;
}

// The process id keeps concurrent runs apart. Benchmarks within one run share the path, so each
// removes the file when it ends.
std::string TempIni() {
    return (fs::temp_directory_path() / ("zandelle-bench-" + std::to_string(getpid()) + ".ini")).string();
}

void BM_Save100Profiles(benchmark::State& state) {
    _DOCKLET_STATE* s = MakeDocklet();
    const std::string ini = TempIni();
    // Only the first save can meet a missing file; the later ones write over the settings already
    // there.
    for (auto _ : state) SaveSettings(s, ini.c_str(), "Docklet1");
    // 46 + 100 * 16 gives 1646, shown as a plain count and not as a rate.
    state.counters["keys"] = 46 + kProfiles * 16;  // about
    fs::remove(ini);
    Free(s);
}
BENCHMARK(BM_Save100Profiles)->Unit(benchmark::kMillisecond);

// Titles beyond ASCII: the file is Windows-1252, and each save checks that
// its bytes would not read back as UTF-8.
void BM_Save100AccentedProfiles(benchmark::State& state) {
    // In Windows-1252 the degree sign is the single byte B0; after a plain "n" it cannot be part
    // of valid UTF-8.
    _DOCKLET_STATE* s = MakeDocklet(u"Profil n\u00B0 %d \u00C4rger \u00E9t\u00E9");
    const std::string ini = TempIni();
    for (auto _ : state) SaveSettings(s, ini.c_str(), "Docklet1");
    fs::remove(ini);
    Free(s);
}
BENCHMARK(BM_Save100AccentedProfiles)->Unit(benchmark::kMillisecond);

void BM_SaveIntoAFreshFile(benchmark::State& state) {
    _DOCKLET_STATE* s = MakeDocklet();
    const std::string ini = TempIni();
    for (auto _ : state) {
        // Removing the old file is kept out of the timing, so only the save that has to create it
        // counts.
        state.PauseTiming();
        fs::remove(ini);
        state.ResumeTiming();
        SaveSettings(s, ini.c_str(), "Docklet1");
    }
    fs::remove(ini);
    Free(s);
}
BENCHMARK(BM_SaveIntoAFreshFile)->Unit(benchmark::kMillisecond);

void BM_Load100Profiles(benchmark::State& state) {
    _DOCKLET_STATE* s = MakeDocklet();
    const std::string ini = TempIni();
    SaveSettings(s, ini.c_str(), "Docklet1");
    Free(s);
    for (auto _ : state) {
        // Each load fills a new zeroed record, so no profiles pile up from earlier passes;
        // creating and freeing the record are timed too.
        _DOCKLET_STATE* loaded = new _DOCKLET_STATE{};
        LoadSettings(loaded, ini.c_str(), "Docklet1");
        benchmark::DoNotOptimize(loaded->iProfiles);
        Free(loaded);
    }
    fs::remove(ini);
}
BENCHMARK(BM_Load100Profiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
