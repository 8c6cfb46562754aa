/*
 * Turns the record of a profile's last update into text for people and for scripts, and works out
 * how long to wait before the next one. The records sit in the live instance's health map under
 * stripsLock, keyed by KeptProfileKey. HealthOfProfile fills the map from the kept copy on first
 * request; StoreProfileHealth writes the map, then the kept copy. PublishHealth copies the profile
 * list under the lock, releases it, and then fetches and formats one record after another.
 */
#include "core/profile_health.h"

#include <cstdio>

#include "core/host_interface.h"
#include "core/profiles.h"

namespace zandelle {

namespace {

std::u16string Number(long long n) { return Utf8ToUtf16(std::to_string(n)); }

// The live instance: the settings sheet's working copy holds no health.
_DOCKLET_STATE* LiveOf(_DOCKLET_STATE* lpData) {
    return lpData->lpLiveInstance != nullptr ? lpData->lpLiveInstance : lpData;
}

// "2026-12-22T10:42:00Z"; "never" for 0.
std::u16string UtcText(std::int64_t t) {
    std::tm when{};
    if (t == 0 || !UtcTimeOf(t, &when)) return u"never";
    char sz[48];
    std::snprintf(sz, sizeof sz, "%04d-%02d-%02dT%02d:%02d:%02dZ", when.tm_year + 1900, when.tm_mon + 1, when.tm_mday,
                  when.tm_hour, when.tm_min, when.tm_sec);
    return Utf8ToUtf16(sz);
}

// A local time as people read it: "10:42" today, "2026-12-21 10:42" on
// another day.
std::u16string LocalText(std::int64_t t, std::int64_t now) {
    // A time with no local form falls back to UTC. Zero gets no special treatment before that, so
    // the callers test for 0 first.
    std::tm when{}, today{};
    if (!LocalTimeOf(t, &when)) return UtcText(t);
    // The year has to match as well as the day of the year, or the same day of last year would
    // pass for today.
    const bool bToday = LocalTimeOf(now, &today) && today.tm_year == when.tm_year && today.tm_yday == when.tm_yday;
    return FormatLocalTime(bToday ? "%H:%M" : "%Y-%m-%d %H:%M", when);
}

const char16_t* ResultName(UpdateResult result) {
    switch (result) {
    case UpdateResult::Ok: return u"ok";
    case UpdateResult::NotModified: return u"not-modified";
    case UpdateResult::Failed: return u"failed";
    case UpdateResult::None: break;
    }
    return u"none";
}

std::u16string Strips(int n) { return Number(n) + (n == 1 ? u" strip" : u" strips"); }

// PublishHealth separates its records with line breaks, so one inside a title or message would
// split a record in two. Each character is replaced singly: "\r\n" becomes two spaces.
std::u16string OneLine(std::u16string text) {
    for (char16_t& c : text)
        if (c == u'\n' || c == u'\r') c = u' ';
    return text;
}

}  // namespace

// Returns a copy, which the caller can use without the lock. The function takes stripsLock itself,
// and a std::mutex cannot be taken twice by one thread, so callers must not hold it. The kept copy
// is loaded between the two locked sections, so that other threads need not wait for it.
PROFILE_HEALTH HealthOfProfile(_DOCKLET_STATE* lpData, const _PROFILE_DATA& profile) {
    _DOCKLET_STATE* lpLive = LiveOf(lpData);
    const std::u16string key = KeptProfileKey(profile);
    {
        std::lock_guard<std::mutex> lock(lpLive->stripsLock);
        auto it = lpLive->health.find(key);
        if (it != lpLive->health.end()) return it->second;
    }
    PROFILE_HEALTH health;
    LoadKeptHealth(key, &health);
    std::lock_guard<std::mutex> lock(lpLive->stripsLock);
    // An update may have noted a newer one meanwhile: that one stands.
    return lpLive->health.emplace(key, health).first->second;
}

void StoreProfileHealth(_DOCKLET_STATE* lpData, const std::u16string& szKey, const PROFILE_HEALTH& health) {
    {
        std::lock_guard<std::mutex> lock(LiveOf(lpData)->stripsLock);
        // The map changes first, so a HealthOfProfile call during the save already gets the new
        // record.
        LiveOf(lpData)->health[szKey] = health;
    }
    SaveKeptHealth(szKey, health);
}

std::u16string ProfileHealthText(_DOCKLET_STATE* lpData, const _PROFILE_DATA& profile) {
    const PROFILE_HEALTH h = HealthOfProfile(lpData, profile);
    // Read once, so that all times in the text are judged against the same day.
    const std::int64_t now = GetCurrentTime64();
    if (h.result == UpdateResult::None || h.iLastTry == 0) return u"Not updated yet.";
    std::u16string text = u"Last update " + LocalText(h.iLastTry, now) + u": ";
    switch (h.result) {
    case UpdateResult::Ok:
        text += Strips(h.iStrips);
        if (profile.iProfileType == PROFILE_TYPE_RSS) text += u" from " + Number(h.iItems) + (h.iItems == 1 ? u" item" : u" items");
        text += u".";
        break;
    case UpdateResult::NotModified: text += u"the feed had not changed (" + Strips(h.iStrips) + u")."; break;
    default:
        // The full message is preferred here and the short reason stands in for an empty one; the
        // tooltip uses the reason alone.
        text += u"failed. " + (h.szMessage.empty() ? h.szReason : h.szMessage);
        text += u"\nLast success: " + (h.iLastSuccess != 0 ? LocalText(h.iLastSuccess, now) : u"never") + u".";
        break;
    }
    if (h.iNextTry != 0) text += u"\nNext update: " + LocalText(h.iNextTry, now) + u".";
    return text;
}

std::u16string HealthToolTip(const _PROFILE_DATA& profile, const PROFILE_HEALTH& h, std::int64_t now) {
    const std::u16string title(WideView(profile.szProfileTitle));
    if (h.result == UpdateResult::None || h.iLastTry == 0) return title + u": not updated yet";
    if (h.result != UpdateResult::Failed) return title + u": " + Strips(h.iStrips) + u", updated " + LocalText(h.iLastTry, now);
    std::u16string text = title + u": update failed at " + LocalText(h.iLastTry, now);
    if (!h.szReason.empty()) text += u" (" + h.szReason + u")";
    // Needs both a strip count and a success time: a profile that has never succeeded has no
    // earlier strips to mention.
    if (h.iStrips > 0 && h.iLastSuccess != 0) text += u"; showing the strips of " + LocalText(h.iLastSuccess, now);
    return text;
}

std::u16string HealthLine(int iProfile, const _PROFILE_DATA& profile, const PROFILE_HEALTH& h) {
    return Number(iProfile) + u" title=" + OneLine(std::u16string(WideView(profile.szProfileTitle))) +
           u" last-try=" + UtcText(h.iLastTry) + u" last-success=" + UtcText(h.iLastSuccess) + u" result=" +
           ResultName(h.result) + u" status=" + Number(h.iStatus) + u" items=" + Number(h.iItems) + u" strips=" +
           Number(h.iStrips) + u" next-try=" + UtcText(h.iNextTry) + u" message=" + OneLine(h.szMessage);
}

void PublishHealth(_DOCKLET_STATE* lpData) {
    if (lpData == nullptr || lpData->lpLiveInstance != nullptr) return;
    // The profiles as they stand, copied under the lock: the sheet may
    // change the list on the UI thread.
    std::vector<_PROFILE_DATA> profiles;
    int iCurrent = -1;
    {
        std::lock_guard<std::mutex> lock(lpData->stripsLock);
        for (unsigned i = 0; i < lpData->profiles.Count(); ++i) {
            const _PROFILE_DATA* p = lpData->profiles.Item(i);
            if (p == nullptr) continue;
            // The index into the copied list, which differs from iCurrentProfile once an empty
            // slot was skipped: with slot 0 empty and profile 2 current, this gives 1. The numbers
            // in the health lines follow the copied list too.
            if (static_cast<int>(i) == lpData->iCurrentProfile) iCurrent = static_cast<int>(profiles.size());
            profiles.push_back(*p);
        }
    }
    std::u16string lines, tip;
    const std::int64_t now = GetCurrentTime64();
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        // Takes stripsLock inside, so the locked block above must have ended by now.
        const PROFILE_HEALTH h = HealthOfProfile(lpData, profiles[i]);
        if (!lines.empty()) lines += u"\n";
        lines += HealthLine(static_cast<int>(i), profiles[i], h);
        if (static_cast<int>(i) == iCurrent) tip = HealthToolTip(profiles[i], h, now);
    }
    SetPropTextW(lpData->hwndDocklet, HEALTH_PROPERTY, lines);
    DockletSetToolTip(lpData->hwndDocklet, Utf16ToUtf8(tip).c_str());
}

std::int64_t NextUpdateDelay(int iFailures, std::optional<std::int64_t> iRetryAfter, std::int64_t iJitter) {
    constexpr std::int64_t HOUR = 3600;
    // Retry-After wins over the failure count and gets no jitter: 10 seconds become 60, and 200000
    // become 86400.
    if (iRetryAfter) return std::min<std::int64_t>(std::max<std::int64_t>(*iRetryAfter, 60), 24 * HOUR);
    static constexpr std::int64_t BACK_OFF[] = {300, 600, 1200, 2400};
    // The third failure in a row gives 1200 seconds; the fifth falls through to the hourly period
    // below.
    if (iFailures >= 1 && iFailures <= 4) return BACK_OFF[iFailures - 1];
    return HOUR + iJitter;
}

std::int64_t DrawUpdateJitter(_DOCKLET_STATE* lpData) {
    // splitmix64: a fresh, evenly spread number from each step.
    std::uint64_t z = (lpData->uJitterState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The remainder lies in 0 to 240, so the result lies in -120 to 120. The cast comes before the
    // subtraction because an unsigned 100 minus 120 would wrap to a huge number.
    return static_cast<std::int64_t>(z % (2 * UPDATE_JITTER + 1)) - UPDATE_JITTER;
}

}  // namespace zandelle
