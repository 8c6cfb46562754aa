// The kept folder's reader on any file: a profile's "list" or "health" as
// another program (or a broken disk) may have left it. A file that loads
// must round-trip: saved again and loaded once more it gives the same
// values, and the second save writes the same bytes as the first. What
// loads is then used as the docklet uses it: the validators go into a
// request's header lines, a dated list's days are counted back from its
// time, the health is told in the tooltip and the health line, and a failed
// update counts one failure more.
//
// Input: the file's name ("list" or "health") on the first line, then the
// file's bytes.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/docklet_state.h"
#include "core/profile_data.h"
#include "core/profile_health.h"
#include "fuzz/fuzz_support.h"
#include "retrieval/kept_strips.h"

using namespace zandelle;

namespace {

const std::u16string kKey = u"0123456789abcdef";

// The kept folder of the scratch folder: XDG_CACHE_HOME is pointed there
// once, and one save makes the profile's folder the inputs are written in.
const std::string& ProfileFolder() {
    static const std::string folder = [] {
        setenv("XDG_CACHE_HOME", fuzzsupport::ScratchFolder().c_str(), 1);
        if (!SaveKeptHealth(kKey, PROFILE_HEALTH{})) std::abort();
        return Utf16ToUtf8(KeptFolder()) + "/" + Utf16ToUtf8(kKey);
    }();
    return folder;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "kept file round trip: %s\n", what);
    std::abort();
}

bool SameStrip(const _COMIC_DATA& a, const _COMIC_DATA& b) {
    return WideView(a.szComicTitle) == WideView(b.szComicTitle) && WideView(a.szImageURL) == WideView(b.szImageURL) &&
           WideView(a.szComicLink) == WideView(b.szComicLink) &&
           WideView(a.szImageFileName) == WideView(b.szImageFileName) &&
           WideView(a.szHoverText) == WideView(b.szHoverText);
}

bool SameList(const KEPT_LIST& a, const KEPT_LIST& b) {
    if (a.iListTime != b.iListTime || a.szETag != b.szETag || a.szLastModified != b.szLastModified ||
        a.strips.size() != b.strips.size())
        return false;
    for (std::size_t i = 0; i < a.strips.size(); ++i)
        if (!SameStrip(*a.strips[i], *b.strips[i])) return false;
    return true;
}

bool SameHealth(const PROFILE_HEALTH& a, const PROFILE_HEALTH& b) {
    return a.iLastTry == b.iLastTry && a.iLastSuccess == b.iLastSuccess && a.iNextTry == b.iNextTry &&
           a.result == b.result && a.iStatus == b.iStatus && a.iItems == b.iItems && a.iStrips == b.iStrips &&
           a.iFailures == b.iFailures && a.szMessage == b.szMessage && a.szReason == b.szReason;
}

// Save what was loaded, load it again, save once more: the values and the
// written bytes must not move.
template <typename T, typename Save, typename Load, typename Same>
void RoundTrip(const std::string& file, const T& loaded, Save save, Load load, Same same) {
    if (!save(kKey, loaded)) Fail("what was loaded could not be saved");
    const std::string saved = ReadBytes(file);
    T again;
    if (!load(kKey, &again)) Fail("what was saved does not load");
    if (!same(loaded, again)) Fail("what was saved loads as something else");
    if (!save(kKey, again) || ReadBytes(file) != saved) Fail("a second save writes other bytes");
}

// A request header line ends at CR or LF and a C string at NUL: a
// validator holding one would end the line early or start another header.
bool FitsAHeaderLine(std::string_view value) { return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

void UseList(const KEPT_LIST& list) {
    if (!FitsAHeaderLine(list.szETag) || !FitsAHeaderLine(list.szLastModified))
        Fail("a validator would break the request's header lines");
    // The dated strips' days, from the list's time back (strip_commands.cpp).
    volatile std::int64_t oldest = list.iListTime - static_cast<std::int64_t>(MAX_STRIPS) * 86400;
    (void)oldest;
}

void UseHealth(const PROFILE_HEALTH& health) {
    _PROFILE_DATA profile{};
    lstrcpynW(profile.szProfileTitle, u"Strips", 500);
    HealthToolTip(profile, health, health.iLastTry);
    HealthLine(0, profile, health);
    PROFILE_HEALTH next = health;
    ++next.iFailures;  // as a failed update does (update_cycle.cpp)
    NextUpdateDelay(next.iFailures, std::nullopt, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Larger inputs only test the size bound, which a seed covers.
    if (size > 256 * 1024) return 0;
    fuzzsupport::Lines lines(data, size);
    const std::string_view name = lines.Next();
    if (name != "list" && name != "health") return 0;
    const std::string file = ProfileFolder() + "/" + std::string(name);
    WriteBytes(file, lines.rest);

    if (name == "list") {
        KEPT_LIST list;
        if (LoadKeptList(kKey, &list)) {
            RoundTrip(file, list, SaveKeptList, LoadKeptList, SameList);
            UseList(list);
        }
        else if (!list.strips.empty() || list.iListTime != 0 || !list.szETag.empty() || !list.szLastModified.empty())
            Fail("a list that does not load leaves something behind");
    } else {
        PROFILE_HEALTH health;
        if (LoadKeptHealth(kKey, &health)) {
            RoundTrip(file, health, SaveKeptHealth, LoadKeptHealth, SameHealth);
            UseHealth(health);
        }
        else if (!SameHealth(health, PROFILE_HEALTH{}))
            Fail("health that does not load leaves something behind");
    }
    return 0;
}
