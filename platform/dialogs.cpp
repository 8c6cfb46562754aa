// Modal dialogs from the templates of a module's resources.
#include "platform/dialogs.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <unordered_map>

#include "platform/dialog_internal.h"
#include "platform/error.h"
#include "platform/qt_bridge.h"
#include "platform/text.h"
#include "platform/ui_thread.h"
#include "platform/window_internal.h"
#include "platform/windows.h"

namespace platform {

namespace detail {

namespace {

// The map owns each record from creation until WM_NCDESTROY. It is allocated once and not freed,
// so no static destructor runs at exit while windows may still look themselves up.
std::unordered_map<HWND, std::unique_ptr<Dialog>>& Dialogs() {
    static auto* dialogs = new std::unordered_map<HWND, std::unique_ptr<Dialog>>;
    return *dialogs;
}

// The command goes out whether or not the dialog has a Cancel control; the procedure sees the same
// message as for a click on one.
void PressCancelCommand(HWND hwnd) {
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
}

// Enter presses the focused push button, else the default one, else IDOK.
void PressDefaultCommand(HWND hwnd, QWidget* window) {
    QWidget* focus = window != nullptr ? window->focusWidget() : nullptr;
    HWND chosen = nullptr;
    HWND fallback = nullptr;
    for (HWND child : ChildWindows(hwnd)) {
        const DWORD style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
        // These low bits mean a button type only for buttons: SS_CENTER is 1 as well, the value of
        // BS_DEFPUSHBUTTON. The kind test below keeps a centred text from passing for the default
        // button.
        const DWORD type = style & BS_TYPEMASK;
        ControlInfo info;
        if (!DescribeControl(child, &info) || (info.kind != "button" && info.kind != "defbutton")) continue;
        // Without the null test, a child that has no widget would match when nothing has the
        // focus.
        if (WidgetOf(child) == focus && focus != nullptr) chosen = child;
        if (type == BS_DEFPUSHBUTTON && fallback == nullptr) fallback = child;
    }
    if (chosen == nullptr) chosen = fallback;
    if (chosen != nullptr) {
        // A disabled button still uses up the key: nothing is clicked, and IDOK is not sent in its
        // place.
        if (IsWindowEnabled(chosen)) ControlClick(chosen);
        return;
    }
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// The top-level window of a dialog or sheet. Its keys are the dialog
// manager's, taken before any widget sees them (dialog_keys.cpp).
class DialogWidget : public QWidget {
public:
    DialogWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), hwnd_(hwnd) {}

    HWND Handle() const { return hwnd_; }

protected:
    // Sheets can take the close box over through onCloseBox. Otherwise WM_CLOSE reaches the dialog
    // procedure first, and only if that leaves it unhandled does it become IDCANCEL.
    void closeEvent(QCloseEvent* event) override {
        // The window goes only when its dialog ends.
        event->ignore();
        Dialog* d = FindDialog(hwnd_);
        if (d == nullptr) return;
        if (d->onCloseBox) d->onCloseBox();
        else SendMessageW(hwnd_, WM_CLOSE, 0, 0);
    }

private:
    HWND hwnd_;
};

// A message passes the onMessage hook, then the dialog procedure, then the defaults at the end;
// the first to handle it decides the result.
LRESULT DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Erasing frees the Dialog, so a pointer from FindDialog is dead once its window is destroyed.
    // Code that sends messages or runs a loop must look the record up again before using it.
    if (msg == WM_NCDESTROY) {
        Dialogs().erase(hwnd);
        return 0;
    }
    Dialog* d = FindDialog(hwnd);
    // CreateWindowExW sends messages before the record is registered. Answering WM_CREATE with 0
    // lets the creation go on.
    if (d == nullptr) return msg == WM_CREATE ? 0 : DefWindowProcW(hwnd, msg, wParam, lParam);
    if (d->onMessage) {
        LRESULT result = 0;
        if (d->onMessage(msg, wParam, lParam, &result)) return result;
    }
    if (d->proc != nullptr) {
        const INT_PTR handled = d->proc(hwnd, msg, wParam, lParam);
        // InitDialog needs the procedure's own return value to decide about the focus, so this
        // message bypasses DWL_MSGRESULT.
        if (msg == WM_INITDIALOG) return handled;
        // Nonzero only says that the message was handled; the sender's answer is the value stored
        // in the window word.
        if (handled) return GetWindowLongW(hwnd, DWL_MSGRESULT);
        d = FindDialog(hwnd);  // the procedure may have destroyed its window
        if (d == nullptr) return 0;
    }
    switch (msg) {
    case WM_CLOSE:
        PressCancelCommand(hwnd);
        return 0;
    case WM_SETTEXT:
        // A page is a child widget without a title bar, so its text changes no title.
        if (d->widget != nullptr && d->widget->isWindow())
            d->widget->setWindowTitle(Q(WideView(reinterpret_cast<LPCWSTR>(lParam))));
        return TRUE;
    default:
        return 0;
    }
}

}  // namespace

// Records are held by pointer, so adding other dialogs does not move them; a result stays valid
// until its own window is destroyed.
Dialog* FindDialog(HWND hwnd) {
    auto it = Dialogs().find(hwnd);
    return it == Dialogs().end() ? nullptr : it->second.get();
}

// Runs before each creation from a template, so all three calls have to tolerate being repeated.
void RegisterDialogClasses() {
    RegisterSystemClass(u"#32770", DialogWindowProc);
    RegisterControlClasses();
    InstallDialogKeys();
}

// Pages are plain widgets, so they give null here, as does a null window.
HWND DialogOfWindow(const QWidget* window) {
    const auto* dialog = dynamic_cast<const DialogWidget*>(window);
    return dialog != nullptr ? dialog->Handle() : nullptr;
}

void PressEnter(HWND hwnd) {
    Dialog* d = FindDialog(hwnd);
    if (d == nullptr) return;
    if (d->onEnter) d->onEnter();
    else PressDefaultCommand(hwnd, d->widget);
}

void PressEscape(HWND hwnd) {
    Dialog* d = FindDialog(hwnd);
    if (d == nullptr) return;
    if (d->onEscape) d->onEscape();
    else PressCancelCommand(hwnd);
}

QWidget* NewDialogWidget(HWND hwnd, HWND owner) {
    QWidget* ownerWidget = WidgetOf(owner);
    const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    // CustomizeWindowHint drops the default title bar buttons, leaving just those the template's
    // style asks for.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & WS_SYSMENU) flags |= Qt::WindowCloseButtonHint;
    if (style & DS_CONTEXTHELP) flags |= Qt::WindowContextHelpButtonHint;
    auto* widget = new DialogWidget(hwnd, ownerWidget ? ownerWidget->window() : nullptr, flags);
    // Blocks the owner's window, as Windows disables the owner of a modal;
    // without an owner, every window of the program.
    widget->setWindowModality(ownerWidget ? Qt::WindowModal : Qt::ApplicationModal);
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    return widget;
}

// Builds the window, its record, its widget and its controls, but neither shows the dialog nor
// sends WM_INITDIALOG; that is left to InitDialog and RunModal. With pageParent the result is a
// page filling a child widget from its top left corner, whatever position the template gives.
HWND CreateDialogFromTemplate(HINSTANCE module, const DialogTemplate& dialog, HWND owner, DLGPROC proc,
                              QWidget* pageParent) {
    RegisterDialogClasses();
    const QFont font = DialogFont(dialog);
    const BaseUnits units = DialogBaseUnits(font);
    // With base units of 6 by 16, a template of 200 by 80 units becomes 300 by 160 pixels (200 * 6
    // / 4 and 80 * 16 / 8).
    const QRect area = DialogUnitsToPixels(dialog.x, dialog.y, dialog.cx, dialog.cy, units);
    // Kept hidden even if the template says visible, so that WM_INITDIALOG can fill the controls
    // before anyone sees them.
    DWORD style = dialog.style & ~WS_VISIBLE;
    if (pageParent != nullptr) style = (style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU)) | WS_CHILD;
    HWND hwnd = CreateWindowExW(dialog.exStyle, u"#32770", dialog.caption.c_str(), style, area.x(), area.y(),
                                area.width(), area.height(), owner, nullptr, module, nullptr);
    if (hwnd == nullptr) return nullptr;
    auto record = std::make_unique<Dialog>();
    record->hwnd = hwnd;
    record->proc = proc;
    record->module = module;
    record->font = font;
    record->units = units;
    Dialog* d = record.get();
    // From here on messages reach the dialog procedure, including those sent while the controls
    // are being created, before WM_INITDIALOG.
    Dialogs()[hwnd] = std::move(record);

    QWidget* widget = nullptr;
    if (pageParent != nullptr) {
        widget = new QWidget(pageParent);
        widget->setGeometry(0, 0, area.width(), area.height());
    } else {
        widget = NewDialogWidget(hwnd, owner);
        widget->setWindowTitle(Q(dialog.caption));
        widget->setFixedSize(area.width(), area.height());
        if (dialog.style & DS_CENTER) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect s = screen->geometry();
                // On a 1920 by 1080 screen at the origin, a 300 by 160 dialog lands at 810, 460.
                // SWP_NOSIZE makes the two zero sizes irrelevant.
                SetWindowPos(hwnd, nullptr, s.x() + (s.width() - area.width()) / 2,
                             s.y() + (s.height() - area.height()) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            }
        }
    }
    widget->setFont(font);
    AttachWidget(hwnd, widget, true);
    d->widget = widget;
    if (pageParent == nullptr) {
        // Read back from the window rather than from area, because DS_CENTER may have moved it.
        RECT rc{};
        GetWindowRect(hwnd, &rc);
        widget->move(rc.left, rc.top);
    }

    // The order must stay that of the template: tab order, radio groups and UDS_AUTOBUDDY all
    // depend on which control was created before which.
    for (const ControlTemplate& control : dialog.controls) {
        const QRect r = DialogUnitsToPixels(control.x, control.y, control.cx, control.cy, units);
        HWND child = CreateWindowExW(control.exStyle, control.className.c_str(), control.text.c_str(),
                                     control.style | WS_CHILD, r.x(), r.y(), r.width(), r.height(), hwnd,
                                     reinterpret_cast<HMENU>(static_cast<std::intptr_t>(control.id)), module, nullptr);
        if (child == nullptr) {
            // A dialog missing a control would mislead whoever fills it in.
            DestroyWindow(hwnd);
            // Set after DestroyWindow, so that the cleanup cannot replace the error the caller
            // sees. The record is gone by now, and d must not be used.
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // The mask drops modifiers: SS_BITMAP with SS_CENTERIMAGE is 0x020E, which masks to
        // 0x000E. The class is checked too, since other classes use these bits differently.
        if (control.textResource >= 0 && (control.style & SS_TYPEMASK) == SS_BITMAP &&
            FoldName(control.className.c_str()) == u"static")
            ShowResourceBitmap(child, LoadBitmapResource(module, control.textResource));
    }
    return hwnd;
}

// Offers the first control that can take the focus as wParam. A nonzero answer accepts it; zero
// means the procedure has placed the focus itself.
INT_PTR InitDialog(HWND hwnd, LPARAM param) {
    HWND focus = nullptr;
    for (HWND child : ChildWindows(hwnd)) {
        const DWORD style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
        // The dialog is not shown yet: the control's own style says whether it will be.
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && IsWindowEnabled(child)) {
            focus = child;
            break;
        }
    }
    const INT_PTR result = SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
    // The procedure may have destroyed the control while handling the message, hence the IsWindow
    // test.
    if (result && focus != nullptr && IsWindow(focus)) FocusFromKeyboard(focus);
    return result;
}

INT_PTR RunModal(HWND hwnd) {
    Dialog* d = FindDialog(hwnd);
    if (d == nullptr) return -1;
    d->modal = true;
    // EndDialog may already have been called during WM_INITDIALOG; then the dialog is never shown
    // and no loop starts.
    if (!d->ended) {
        ShowWindow(hwnd, SW_SHOW);
        d->widget->raise();
        d->widget->activateWindow();
        QEventLoop loop;
        // The loop lives on this stack frame; the record points to it only so that EndModal can
        // stop it, and the pointer is cleared once exec returns.
        d->loop = &loop;
        if (CurrentDialogResponder() != nullptr) {
            // The zero timer fires only once the loop below is running, so the responder finds a
            // dialog that is really open. Tying it to the widget cancels it if the widget goes
            // first.
            QTimer::singleShot(0, d->widget, [hwnd] {
                const DialogResponder* current = CurrentDialogResponder();
                if (current == nullptr || !IsModalOpen(hwnd)) return;
                const DialogResponder responder = *current;  // it may be replaced while it runs
                responder(hwnd);
                // A responder answers its modal in full; one left open would
                // wait for a person who is not there.
                if (IsModalOpen(hwnd)) ForceEndModal(hwnd);
            });
        }
        loop.exec(QEventLoop::DialogExec);
        // Anything may have happened during the loop, even the destruction of the window, so the
        // old pointer is not trusted.
        d = FindDialog(hwnd);
        if (d == nullptr) return -1;
        d->loop = nullptr;
    }
    // Copied out first, because DestroyWindow frees the record.
    const INT_PTR result = d->result;
    DestroyWindow(hwnd);
    return result;
}

// The first result wins and later calls do nothing. The window is only hidden, so a procedure that
// ends its own dialog can still finish with its controls; RunModal destroys it afterwards.
void EndModal(HWND hwnd, INT_PTR result) {
    Dialog* d = FindDialog(hwnd);
    if (d == nullptr || d->ended) return;
    d->ended = true;
    d->result = result;
    ShowWindow(hwnd, SW_HIDE);
    // Null when the dialog ends before its loop starts; RunModal then sees the ended flag instead.
    if (d->loop != nullptr) d->loop->quit();
}

}  // namespace detail

using detail::FindDialog;

// The lambda writes result by reference, so this relies on RunOnUiThread returning only after the
// dialog has ended. Each early return leaves -1.
INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
    INT_PTR result = -1;
    RunOnUiThread([&] {
        // Null needs its own test: its high bits are zero, so IS_INTRESOURCE would accept it as
        // number 0.
        if (lpTemplateName == nullptr || !IS_INTRESOURCE(lpTemplateName)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return;
        }
        const int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(lpTemplateName));
        std::optional<detail::DialogTemplate> dialog = detail::FindDialogTemplate(hInstance, id);
        if (!dialog) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return;
        }
        HWND hwnd = detail::CreateDialogFromTemplate(hInstance, *dialog, hWndParent, lpDialogFunc, nullptr);
        if (hwnd == nullptr) return;
        // Must come before InitDialog, since EndDialog refuses a dialog not marked modal and
        // WM_INITDIALOG may call it.
        FindDialog(hwnd)->modal = true;
        detail::InitDialog(hwnd, dwInitParam);
        result = detail::RunModal(hwnd);
    });
    return result;
}

// Property sheets are refused even when modal.
BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
    detail::Dialog* d = FindDialog(hDlg);
    if (d == nullptr || !d->modal || d->isSheet) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    detail::EndModal(hDlg, nResult);
    return TRUE;
}

// A missing control gives 0, which the caller cannot tell from a real answer of 0, such as the
// first entry for CB_GETCURSEL.
LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SendMessageW(item, msg, wParam, lParam) : 0;
}

BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SetWindowTextW(item, lpString) : FALSE;
}

UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (item == nullptr) {
        // Leaves the caller an empty string instead of stale contents, provided there is room for
        // the terminator.
        if (lpString != nullptr && cchMax > 0) lpString[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, lpString, cchMax));
}

// Right and bottom are passed in the places of width and height and come back the same way, so
// they remain edges. With base units of 6 by 16, a right edge of 8 becomes 12 and a bottom edge of
// 8 becomes 16.
BOOL MapDialogRect(HWND hDlg, RECT* lpRect) {
    detail::Dialog* d = FindDialog(hDlg);
    if (d == nullptr || lpRect == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Each edge converts on its own, as on Windows.
    const QRect r = detail::DialogUnitsToPixels(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom, d->units);
    *lpRect = RECT{r.x(), r.y(), r.width(), r.height()};
    return TRUE;
}

}  // namespace platform
