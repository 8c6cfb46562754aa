// Driving dialogs and property sheets as a person would, for the dock's
// automation mode and the tests. A responder, when one is installed, is
// called on the UI thread each time a modal dialog or sheet has been shown
// (a dialog that ends while it initialises is never shown and never
// reaches it); it runs inside the modal loop, so an action that opens
// another modal reaches the responder again, nested, before it returns.
// Without a responder a person answers the real window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace platform {

using DialogResponder = std::function<void(HWND dialog)>;
ZP_EXPORT void SetDialogResponder(DialogResponder responder);

// Whether the window is a modal dialog or sheet whose loop still runs.
ZP_EXPORT bool IsModalOpen(HWND dialog);
ZP_EXPORT bool IsPropertySheet(HWND dialog);
// Where control actions go: a sheet's current page, else the dialog itself.
ZP_EXPORT HWND ActionTarget(HWND dialog);
// The dialog's or sheet's caption, and a sheet's current tab as shown.
ZP_EXPORT std::u16string DialogCaption(HWND dialog);
ZP_EXPORT std::u16string CurrentTabText(HWND sheet);

struct ControlState {
    HWND hwnd = nullptr;
    int id = 0;
    // static, picture, group, button, defbutton, checkbox, radio, edit,
    // dropdown, list, updown, trackbar
    std::string kind;
    bool enabled = false;
    bool checked = false;
    bool visible = false;
    // Its text; a drop-down's or list's selected entry; an up-down's or
    // track bar's position in decimal.
    std::u16string text;
};
// The controls of a dialog or page, in template order.
ZP_EXPORT std::vector<ControlState> DescribeControls(HWND dialogOrPage);

enum class UserAction {
    Done,
    NoSuchControl,
    Disabled,    // a person cannot act on a disabled control
    Hidden,      // nor on one that is not shown
    NotApplicable,
    OutOfRange,  // no such entry or position
    Refused,     // the sheet kept its page
};
ZP_EXPORT const char* UserActionText(UserAction result);

// A click: buttons, check boxes and radio buttons as the mouse does it; an
// up-down steps up once.
ZP_EXPORT UserAction UserClick(HWND control);
// Clicks a check box or radio button only when its state differs.
ZP_EXPORT UserAction UserSetCheck(HWND control, bool checked);
// Replaces an edit's text as typing would (ES_NUMBER keeps only digits).
ZP_EXPORT UserAction UserType(HWND control, std::u16string_view text);
// Picks an entry of a drop-down list or list box by position, or moves a
// track bar (or steps an up-down) to a position.
ZP_EXPORT UserAction UserSelect(HWND control, int index);
// Picks the entry with exactly this text.
ZP_EXPORT UserAction UserSelectText(HWND control, std::u16string_view text);
// Presses an up-down's arrow: up for a positive count of steps, down for a
// negative one.
ZP_EXPORT UserAction UserSpin(HWND control, int steps);
// A double click on a list box's entry.
ZP_EXPORT UserAction UserDoubleClick(HWND control, int index);

// A sheet's tab, by position or by its text as shown (a single "&" for "&&").
ZP_EXPORT UserAction UserSelectTab(HWND sheet, int index);
ZP_EXPORT UserAction UserSelectTabText(HWND sheet, std::u16string_view text);
// A sheet's OK or Cancel button; for a dialog, its button IDOK or IDCANCEL
// (the close box when it has no Cancel button).
ZP_EXPORT UserAction UserPressOk(HWND dialog);
ZP_EXPORT UserAction UserPressCancel(HWND dialog);
ZP_EXPORT UserAction UserPressEscape(HWND dialog);
ZP_EXPORT UserAction UserPressCloseBox(HWND dialog);
// Ends a modal that would not end: a sheet as by Cancel, a dialog with
// EndDialog(IDCANCEL).
ZP_EXPORT void ForceEndModal(HWND dialog);

// Presses keys on the focused control of a modal (on a sheet as a whole) as
// a person would: press and release, after the shortcut check Qt makes
// first. KEYS is Qt's key sequence text ("Tab", "Shift+Tab", "Ctrl+PgDown",
// "Alt+C", "Space"), several keys separated by commas and pressed in turn;
// keys left when the modal ends are not pressed.
ZP_EXPORT bool IsKeysText(std::u16string_view keys);
ZP_EXPORT UserAction UserPressKeys(HWND dialog, std::u16string_view keys);
// The same for a window that is no modal (the strip window, say): keys to
// its focused widget, or to the window itself. Hidden when it is not shown.
ZP_EXPORT UserAction UserPressWindowKeys(HWND window, std::u16string_view keys);
// Turns the mouse wheel over the window's middle by that many notches:
// positive away from the person (up), negative towards them (down).
ZP_EXPORT UserAction UserTurnWheel(HWND window, int steps);
// Presses and releases the right button at a point of the window (client
// coordinates), as the mouse does.
ZP_EXPORT UserAction UserRightClick(HWND window, int x, int y);
// The control with the focus in a modal: its number and kind, as
// ControlState names kinds; on a sheet, its OK button is IDOK (defbutton),
// Cancel IDCANCEL (button) and its tab bar 12320 (tab). False when nothing
// of the modal has the focus.
ZP_EXPORT bool FocusedControl(HWND dialog, int* id, std::string* kind);
// The entries of a drop-down list or list box, in order.
ZP_EXPORT UserAction ControlEntries(HWND control, std::vector<std::u16string>* entries);

// Renders the dialog or sheet, as shown, into a PNG file.
ZP_EXPORT bool SnapshotWindow(HWND window, const std::string& pngPath);

}  // namespace platform
