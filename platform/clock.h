// "Now", the local time zone and the user's locale: seams the tests set, so
// nothing depends on the wall clock's date.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "platform/wintypes.h"

namespace platform {

// Seconds since 1970, UTC (a fixed value while an override is set).
ZP_EXPORT std::int64_t GetCurrentTime64();
ZP_EXPORT void SetCurrentTimeOverride(std::optional<std::int64_t> secondsSince1970);

// The instant broken down into local time; false when it cannot be.
ZP_EXPORT bool LocalTimeOf(std::int64_t secondsSince1970, std::tm* out);
// The instant broken down into UTC; false when it cannot be.
ZP_EXPORT bool UtcTimeOf(std::int64_t secondsSince1970, std::tm* out);
// Changes the process's time zone (a TZ value such as "Europe/Berlin").
// For tests and start-up only: it must not race with LocalTimeOf.
ZP_EXPORT void SetLocalTimeZone(const char* tz);

// strftime with the user's locale, taken once from the environment (LC_ALL,
// LC_TIME, LANG) the first time it is needed: every thread formats with the
// same locale and none has to change the process's locale under the others.
ZP_EXPORT std::u16string FormatLocalTime(const char* format, const std::tm& when);
// Replaces the locale FormatLocalTime uses ("" = the user's, "C", ...).
// False when the system has no such locale.
ZP_EXPORT bool SetFormattingLocale(const char* name);

}  // namespace platform
