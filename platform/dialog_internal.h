// Inside the layer only: the records behind dialogs, property sheets and
// controls, shared by dialogs.cpp, controls.cpp, property_sheets.cpp and
// dialog_automation.cpp. UI thread only.
#pragma once

#include <QFont>
#include <QString>

#include <functional>
#include <string>
#include <string_view>

#include "platform/dialog_automation.h"
#include "platform/dialog_template.h"
#include "platform/wintypes.h"

class QEventLoop;
class QWidget;

namespace platform::detail {

inline QString Q(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
inline std::u16string U(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

struct Dialog {
    HWND hwnd = nullptr;
    DLGPROC proc = nullptr;  // null for a sheet's own window
    HINSTANCE module = nullptr;
    QFont font;
    BaseUnits units;
    QWidget* widget = nullptr;  // owned by the window record
    // The modal loop, while it runs.
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    QEventLoop* loop = nullptr;
    // A property sheet's own window: what its keys, its close box and its
    // messages do. Plain dialogs use the defaults of dialogs.cpp.
    std::function<void()> onEscape;
    std::function<void()> onEnter;
    std::function<void()> onCloseBox;
    std::function<bool(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)> onMessage;
    bool isSheet = false;
};

Dialog* FindDialog(HWND hwnd);

// The dialog window class and the control classes, registered once.
void RegisterDialogClasses();
void RegisterControlClasses();

// Makes the dialog window and its controls from a template. Without a
// pageParent the dialog is a top-level window owned by `owner`; with one it
// is a page shown inside that widget, and `owner` is its sheet. Sends no
// WM_INITDIALOG yet. Null when the window cannot be made.
HWND CreateDialogFromTemplate(HINSTANCE module, const DialogTemplate& dialog, HWND owner, DLGPROC proc,
                              QWidget* pageParent);
// A top-level window of the layer for a dialog or sheet: keys and the close
// box go to the dialog's hooks; blocks its owner while shown.
QWidget* NewDialogWidget(HWND hwnd, HWND owner);
// Sends WM_INITDIALOG with the first tab stop and focuses it when asked.
INT_PTR InitDialog(HWND hwnd, LPARAM param);
// Shows the modal, hands it to the responder, runs its loop until it ends,
// destroys it and returns its result.
INT_PTR RunModal(HWND hwnd);
void EndModal(HWND hwnd, INT_PTR result);
const DialogResponder* CurrentDialogResponder();
// The dialog or sheet whose top-level window this widget is, or null.
HWND DialogOfWindow(const QWidget* window);
// What Enter and Escape do in a dialog or sheet.
void PressEnter(HWND dialog);
void PressEscape(HWND dialog);

// The keyboard interface of dialogs and sheets (dialog_keys.cpp).
// Installs it for the whole application; once.
void InstallDialogKeys();
// Gives a control the focus as the keyboard does: an edit has its whole
// text selected.
void FocusFromKeyboard(HWND control);
// Selects the whole text of the edit of this dialog or page that has the
// focus, if one has it.
void SelectFocusedEditText(HWND dialogOrPage);
// The control with the focus in a modal: its number and kind, as
// DescribeControl names kinds; a sheet's OK, Cancel and tab bar count as
// IDOK, IDCANCEL and kSheetTabsId. False when nothing of the modal has it.
constexpr int kSheetTabsId = 12320;
bool FocusedItem(HWND modal, int* id, std::string* kind);

// Controls.
struct ControlInfo {
    std::string kind;
    bool checked = false;
    std::u16string text;
};
bool DescribeControl(HWND control, ControlInfo* info);
void ShowResourceBitmap(HWND control, const QImage& image);
UserAction ControlClick(HWND control);
UserAction ControlSetCheck(HWND control, bool checked);
UserAction ControlType(HWND control, std::u16string_view text);
UserAction ControlSelect(HWND control, int index);
UserAction ControlSelectText(HWND control, std::u16string_view text);
UserAction ControlDoubleClick(HWND control, int index);
UserAction ControlSpin(HWND control, int steps);

// Sheets.
HWND SheetCurrentPage(HWND sheet);
UserAction SheetSelectTab(HWND sheet, int index);
int SheetTabIndex(HWND sheet, std::u16string_view shownText);
std::u16string SheetTabText(HWND sheet);
UserAction SheetPressOk(HWND sheet);
UserAction SheetPressCancel(HWND sheet);
void SheetPressEnter(HWND sheet);
// The parts of a sheet's frame the keyboard reaches: its tab bar, and its
// OK (IDOK) and Cancel (IDCANCEL) buttons.
QWidget* SheetTabBar(HWND sheet);
QWidget* SheetButton(HWND sheet, int id);
int SheetPageCount(HWND sheet);
int SheetCurrentIndex(HWND sheet);

}  // namespace platform::detail
