/*
 * Tells the time, breaks it down into local time or UTC, and formats it in the user's language.
 * The seconds from GetCurrentTime64 suit LocalTimeOf and UtcTimeOf, whose std::tm FormatLocalTime
 * turns into UTF-16. The time override lives in two atomics and the locale handle behind a mutex,
 * so both can be replaced while other threads read them.
 */
#include "platform/clock.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <locale.h>
#include <mutex>
#include <atomic>

#include "platform/text.h"

namespace platform {

namespace {
std::atomic<bool> gHasOverride{false};
std::atomic<std::int64_t> gOverride{0};

std::mutex gLocaleMutex;
locale_t gLocale = nullptr;

locale_t FormattingLocale() {
    std::lock_guard<std::mutex> lock(gLocaleMutex);
    if (gLocale == nullptr) {
        // The empty name reads the environment. If that names a locale the system does not have,
        // "C" takes its place.
        gLocale = newlocale(LC_ALL_MASK, "", nullptr);
        if (gLocale == nullptr) gLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    }
    return gLocale;
}
}  // namespace

std::int64_t GetCurrentTime64() {
    if (gHasOverride) return gOverride;
    return static_cast<std::int64_t>(std::time(nullptr));
}

void SetCurrentTimeOverride(std::optional<std::int64_t> secondsSince1970) {
    // The value is stored before the flag, so a reader that sees the flag raised for the first
    // time finds the value in place.
    if (secondsSince1970) gOverride = *secondsSince1970;
    gHasOverride = secondsSince1970.has_value();
}

bool LocalTimeOf(std::int64_t secondsSince1970, std::tm* out) {
    std::time_t t = static_cast<std::time_t>(secondsSince1970);
    return localtime_r(&t, out) != nullptr;
}

bool UtcTimeOf(std::int64_t secondsSince1970, std::tm* out) {
    std::time_t t = static_cast<std::time_t>(secondsSince1970);
    return gmtime_r(&t, out) != nullptr;
}

void SetLocalTimeZone(const char* tz) {
    if (tz != nullptr) setenv("TZ", tz, 1);
    else unsetenv("TZ");
    // localtime_r need not read TZ again by itself, so the change is made known here. A null tz
    // returns to the system's default zone.
    tzset();
}

bool SetFormattingLocale(const char* name) {
    // On failure the locale in use stays as it was.
    locale_t next = newlocale(LC_ALL_MASK, name, nullptr);
    if (next == nullptr) return false;
    std::lock_guard<std::mutex> lock(gLocaleMutex);
    // The previous locale is kept: a formatter on another thread may still
    // hold it, and there are only ever a few.
    gLocale = next;
    return true;
}

std::u16string FormatLocalTime(const char* format, const std::tm& when) {
    locale_t locale = FormattingLocale();
    // Wide output, so the locale's own character set never matters.
    std::wstring wideFormat(format, format + std::char_traits<char>::length(format));
    wchar_t buffer[512];
    // Returns 0 when the text and its terminator do not fit in 512 characters, so too long a
    // result comes out empty.
    std::size_t n = wcsftime_l(buffer, 512, wideFormat.c_str(), &when, locale);
    std::u16string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = static_cast<char32_t>(buffer[i]);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // Splits a character beyond 16 bits into a surrogate pair: 0x1F600 becomes 0xF600,
            // whose upper bits 0x3D give 0xD83D and lower bits 0x200 give 0xDE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            // Lone surrogates and values past the Unicode range have no valid UTF-16 form.
            out += u'\uFFFD';
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

}  // namespace platform
