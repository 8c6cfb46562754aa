// Test suites never show a real modal: one would wait for a person for ever.
// Unless a test installs its own responder, a message box, file dialog,
// colour dialog or dialog fails the running test and is answered at once.
// Each kind has its guard of its own, so a test's scoped responder
// (scoped_overrides.h) can put back just the one it replaced.
#pragma once

#include <gtest/gtest.h>

#include "platform/automation.h"
#include "platform/dialog_automation.h"
#include "platform/message_box.h"
#include "platform/text.h"

inline void GuardMessageBoxes() {
    platform::SetMessageBoxResponder([](std::u16string_view caption, std::u16string_view text, platform::UINT type) {
        ADD_FAILURE() << "unexpected message box: " << platform::Utf16ToUtf8(caption) << " | "
                      << platform::Utf16ToUtf8(text);
        return platform::MessageBoxDefaultButton(type);
    });
}

inline void GuardFileDialogs() {
    platform::SetFileDialogResponder([](const platform::FileDialogRequest& r) -> std::optional<std::u16string> {
        ADD_FAILURE() << "unexpected file dialog: " << platform::Utf16ToUtf8(r.title);
        return std::nullopt;
    });
}

inline void GuardColorDialogs() {
    platform::SetColorDialogResponder([](const platform::ColorDialogRequest&) -> std::optional<platform::COLORREF> {
        ADD_FAILURE() << "unexpected colour dialog";
        return std::nullopt;
    });
}

inline void GuardDialogs() {
    // The layer cancels a dialog its responder leaves open.
    platform::SetDialogResponder([](platform::HWND dialog) {
        ADD_FAILURE() << "unexpected dialog: " << platform::Utf16ToUtf8(platform::DialogCaption(dialog));
    });
}

inline void ResetModalResponders() {
    GuardMessageBoxes();
    GuardFileDialogs();
    GuardColorDialogs();
    GuardDialogs();
}
