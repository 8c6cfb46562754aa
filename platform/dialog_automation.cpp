// Driving dialogs and sheets as a person would: the responder seam and the
// actions behind the dock's "dlg" commands and the tests.
#include "platform/dialog_automation.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QWidget>

#include <mutex>

#include "platform/dialog_internal.h"
#include "platform/dialogs.h"
#include "platform/qt_bridge.h"
#include "platform/text.h"
#include "platform/window_internal.h"
#include "platform/windows.h"

namespace platform {

namespace {
std::mutex gMutex;
DialogResponder gResponder;

detail::Dialog* Modal(HWND hwnd) {
    detail::Dialog* d = detail::FindDialog(hwnd);
    return d != nullptr && d->modal && !d->ended ? d : nullptr;
}
}  // namespace

void SetDialogResponder(DialogResponder responder) {
    std::lock_guard<std::mutex> lock(gMutex);
    gResponder = std::move(responder);
}

namespace detail {
const DialogResponder* CurrentDialogResponder() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gResponder ? &gResponder : nullptr;
}
}  // namespace detail

bool IsModalOpen(HWND dialog) { return Modal(dialog) != nullptr; }

bool IsPropertySheet(HWND dialog) {
    detail::Dialog* d = detail::FindDialog(dialog);
    return d != nullptr && d->isSheet;
}

HWND ActionTarget(HWND dialog) { return IsPropertySheet(dialog) ? detail::SheetCurrentPage(dialog) : dialog; }

std::u16string DialogCaption(HWND dialog) {
    WCHAR text[1024];
    GetWindowTextW(dialog, text, 1024);
    return std::u16string(text);
}

std::u16string CurrentTabText(HWND sheet) { return detail::SheetTabText(sheet); }

std::vector<ControlState> DescribeControls(HWND dialogOrPage) {
    std::vector<ControlState> states;
    for (HWND child : detail::ChildWindows(dialogOrPage)) {
        detail::ControlInfo info;
        if (!detail::DescribeControl(child, &info)) continue;
        ControlState state;
        state.hwnd = child;
        state.id = GetDlgCtrlID(child);
        state.kind = info.kind;
        state.enabled = IsWindowEnabled(child) != FALSE;
        state.checked = info.checked;
        state.visible = IsWindowVisible(child) != FALSE;
        state.text = info.text;
        states.push_back(std::move(state));
    }
    return states;
}

const char* UserActionText(UserAction result) {
    switch (result) {
    case UserAction::Done: return "done";
    case UserAction::NoSuchControl: return "no such control";
    case UserAction::Disabled: return "the control is disabled";
    case UserAction::Hidden: return "the control is not shown";
    case UserAction::NotApplicable: return "not possible on this kind of control";
    case UserAction::OutOfRange: return "no such entry or position";
    case UserAction::Refused: return "the page refused to be left";
    }
    return "?";
}

UserAction UserClick(HWND control) { return detail::ControlClick(control); }
UserAction UserSetCheck(HWND control, bool checked) { return detail::ControlSetCheck(control, checked); }
UserAction UserType(HWND control, std::u16string_view text) { return detail::ControlType(control, text); }
UserAction UserSelect(HWND control, int index) { return detail::ControlSelect(control, index); }
UserAction UserSelectText(HWND control, std::u16string_view text) { return detail::ControlSelectText(control, text); }
UserAction UserSpin(HWND control, int steps) { return detail::ControlSpin(control, steps); }
UserAction UserDoubleClick(HWND control, int index) { return detail::ControlDoubleClick(control, index); }

UserAction UserSelectTab(HWND sheet, int index) {
    if (!IsPropertySheet(sheet)) return UserAction::NotApplicable;
    return detail::SheetSelectTab(sheet, index);
}

UserAction UserSelectTabText(HWND sheet, std::u16string_view text) {
    if (!IsPropertySheet(sheet)) return UserAction::NotApplicable;
    const int index = detail::SheetTabIndex(sheet, text);
    return index < 0 ? UserAction::OutOfRange : detail::SheetSelectTab(sheet, index);
}

UserAction UserPressOk(HWND dialog) {
    if (Modal(dialog) == nullptr) return UserAction::NoSuchControl;
    if (IsPropertySheet(dialog)) return detail::SheetPressOk(dialog);
    HWND button = GetDlgItem(dialog, IDOK);
    return button ? detail::ControlClick(button) : UserAction::NoSuchControl;
}

UserAction UserPressCancel(HWND dialog) {
    if (Modal(dialog) == nullptr) return UserAction::NoSuchControl;
    if (IsPropertySheet(dialog)) return detail::SheetPressCancel(dialog);
    HWND button = GetDlgItem(dialog, IDCANCEL);
    return button ? detail::ControlClick(button) : UserPressCloseBox(dialog);
}

UserAction UserPressEscape(HWND dialog) {
    detail::Dialog* d = Modal(dialog);
    if (d == nullptr) return UserAction::NoSuchControl;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(d->widget, &press);
    return UserAction::Done;
}

UserAction UserPressCloseBox(HWND dialog) {
    detail::Dialog* d = Modal(dialog);
    if (d == nullptr) return UserAction::NoSuchControl;
    QCloseEvent close;
    QCoreApplication::sendEvent(d->widget, &close);
    return UserAction::Done;
}

void ForceEndModal(HWND dialog) {
    if (Modal(dialog) == nullptr) return;
    if (IsPropertySheet(dialog)) detail::SheetPressCancel(dialog);
    else detail::EndModal(dialog, IDCANCEL);
}

bool SnapshotWindow(HWND window, const std::string& pngPath) {
    QWidget* widget = WidgetOf(window);
    if (widget == nullptr) return false;
    return widget->grab().save(QString::fromStdString(pngPath), "PNG");
}

}  // namespace platform
