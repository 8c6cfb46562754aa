// The layer's overrides and responders, set for one scope. Each guard puts
// back what a test starts with when it goes out of scope, also when a
// failed ASSERT leaves the test early, so no override leaks into the tests
// that run after it. Modal responders go back to the failing guards of
// modal_guard.h, everything else to "none".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/automation.h"
#include "platform/clock.h"
#include "platform/dialog_automation.h"
#include "platform/shell.h"
#include "platform/windows.h"
#include "tests/support/modal_guard.h"

namespace testsupport {

class ScopedRestore {
public:
    ScopedRestore(const ScopedRestore&) = delete;
    ScopedRestore& operator=(const ScopedRestore&) = delete;
    ~ScopedRestore() { restore_(); }

protected:
    explicit ScopedRestore(void (*restore)()) : restore_(restore) {}

private:
    void (*restore_)();
};

// A pretended screen of cx x cy at 0, 0.
class ScopedScreenSize : ScopedRestore {
public:
    ScopedScreenSize(int cx, int cy) : ScopedRestore([] { platform::SetScreenSizeOverride(0, 0); }) {
        platform::SetScreenSizeOverride(cx, cy);
    }
};

// The pretended screen's work area (with a ScopedScreenSize).
class ScopedWorkArea : ScopedRestore {
public:
    explicit ScopedWorkArea(const platform::RECT& work)
        : ScopedRestore([] { platform::SetWorkAreaOverride(nullptr); }) {
        platform::SetWorkAreaOverride(&work);
    }
};

class ScopedLayeredWindowObserver : ScopedRestore {
public:
    explicit ScopedLayeredWindowObserver(std::function<void(platform::HWND, int, int, int)> observer)
        : ScopedRestore([] { platform::SetLayeredWindowObserver(nullptr); }) {
        platform::SetLayeredWindowObserver(std::move(observer));
    }
};

// "Now", in seconds since 1970; the guard can move it on.
class ScopedCurrentTime : ScopedRestore {
public:
    explicit ScopedCurrentTime(std::int64_t secondsSince1970)
        : ScopedRestore([] { platform::SetCurrentTimeOverride(std::nullopt); }) {
        Set(secondsSince1970);
    }
    void Set(std::int64_t secondsSince1970) { platform::SetCurrentTimeOverride(secondsSince1970); }
};

// The process's time zone (a TZ value); back to the environment's after.
class ScopedLocalTimeZone : ScopedRestore {
public:
    explicit ScopedLocalTimeZone(const char* tz) : ScopedRestore([] { platform::SetLocalTimeZone(nullptr); }) {
        Set(tz);
    }
    void Set(const char* tz) { platform::SetLocalTimeZone(tz); }
};

class ScopedLaunchResponder : ScopedRestore {
public:
    explicit ScopedLaunchResponder(platform::LaunchResponder responder)
        : ScopedRestore([] { platform::SetLaunchResponder(nullptr); }) {
        platform::SetLaunchResponder(std::move(responder));
    }
};

class ScopedPopupMenuResponder : ScopedRestore {
public:
    explicit ScopedPopupMenuResponder(platform::PopupMenuResponder responder)
        : ScopedRestore([] { platform::SetPopupMenuResponder(nullptr); }) {
        platform::SetPopupMenuResponder(std::move(responder));
    }
};

// The modal responders; each can be replaced while it is in scope.
class ScopedMessageBoxResponder : ScopedRestore {
public:
    explicit ScopedMessageBoxResponder(platform::MessageBoxResponder responder) : ScopedRestore(GuardMessageBoxes) {
        Set(std::move(responder));
    }
    void Set(platform::MessageBoxResponder responder) { platform::SetMessageBoxResponder(std::move(responder)); }
};

class ScopedFileDialogResponder : ScopedRestore {
public:
    explicit ScopedFileDialogResponder(platform::FileDialogResponder responder) : ScopedRestore(GuardFileDialogs) {
        Set(std::move(responder));
    }
    void Set(platform::FileDialogResponder responder) { platform::SetFileDialogResponder(std::move(responder)); }
};

class ScopedColorDialogResponder : ScopedRestore {
public:
    explicit ScopedColorDialogResponder(platform::ColorDialogResponder responder)
        : ScopedRestore(GuardColorDialogs) {
        Set(std::move(responder));
    }
    void Set(platform::ColorDialogResponder responder) { platform::SetColorDialogResponder(std::move(responder)); }
};

class ScopedDialogResponder : ScopedRestore {
public:
    explicit ScopedDialogResponder(platform::DialogResponder responder) : ScopedRestore(GuardDialogs) {
        Set(std::move(responder));
    }
    void Set(platform::DialogResponder responder) { platform::SetDialogResponder(std::move(responder)); }
};

}  // namespace testsupport
