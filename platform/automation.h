// The seam through which every modal interaction can be answered by a script
// instead of a person: message boxes, file dialogs and popup menus go through
// these responders when one is installed. The dock program's automation mode
// and the tests install them; without one, the real Qt dialog is shown.
// Responders are called on the UI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace platform {

// Returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
using MessageBoxResponder = std::function<int(std::u16string_view caption, std::u16string_view text, UINT type)>;
ZP_EXPORT void SetMessageBoxResponder(MessageBoxResponder responder);

struct FileDialogRequest {
    bool save = false;
    std::u16string title;
    std::u16string initialPath;  // a folder, or a file to preselect
    std::u16string filter;       // Qt name filters, ";;"-separated
    std::u16string defaultSuffix;  // a save dialog adds it to a name typed without one
};
// Returns the chosen path, or nothing for a cancelled dialog.
using FileDialogResponder = std::function<std::optional<std::u16string>(const FileDialogRequest&)>;
ZP_EXPORT void SetFileDialogResponder(FileDialogResponder responder);

struct ColorDialogRequest {
    COLORREF initial = 0;  // 0x00BBGGRR
    bool hasInitial = false;  // CC_RGBINIT: initial is preselected
    std::vector<COLORREF> customColors;  // the 16 custom colours offered
};
// Returns the colour chosen (OK), or nothing for a cancelled dialog. The
// custom colours come back as they were offered.
using ColorDialogResponder = std::function<std::optional<COLORREF>(const ColorDialogRequest&)>;
ZP_EXPORT void SetColorDialogResponder(ColorDialogResponder responder);

struct PopupMenuEntry {
    UINT id = 0;
    UINT flags = 0;  // MF_* flags as appended
    std::u16string text;
    bool hasBitmap = false;
    int depth = 0;   // 0 for the top menu, 1 for a submenu's entries, ...
};
// Returns the command chosen, or 0 for a dismissed menu.
using PopupMenuResponder = std::function<UINT(const std::vector<PopupMenuEntry>& entries)>;
ZP_EXPORT void SetPopupMenuResponder(PopupMenuResponder responder);

// The next popup menu is drawn into this PNG file, as it would be shown,
// before it is answered (by the responder or a person).
ZP_EXPORT void SetPopupMenuSnapshot(const std::string& pngPath);

// The file dialog of the layer: the responder's answer, else a modal Qt file
// dialog. Runs on the UI thread (carried there from a worker).
ZP_EXPORT std::optional<std::u16string> ShowFileDialog(const FileDialogRequest& request);

namespace detail {
const MessageBoxResponder* CurrentMessageBoxResponder();
const FileDialogResponder* CurrentFileDialogResponder();
const ColorDialogResponder* CurrentColorDialogResponder();
ZP_EXPORT const PopupMenuResponder* CurrentPopupMenuResponder();
}  // namespace detail

}  // namespace platform
