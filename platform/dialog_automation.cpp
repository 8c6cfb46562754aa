// Driving dialogs and sheets as a person would: the responder seam and the
// actions behind the dock's "dlg" commands and the tests.
#include "platform/dialog_automation.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/dialog_internal.h"
#include "platform/dialogs.h"
#include "platform/qt_bridge.h"
#include "platform/text.h"
#include "platform/window_internal.h"
#include "platform/windows.h"

namespace platform {

namespace {
// Held while the responder is replaced or tested for presence. An empty function counts as none
// installed, so SetDialogResponder with an empty one takes the responder out.
std::mutex gMutex;
DialogResponder gResponder;

// The gate for the actions that need a running modal. It gives null for a handle with no dialog
// record, for a dialog that is not modal, and for a modal that has ended though its record can
// still be found, so callers need only one test.
detail::Dialog* Modal(HWND hwnd) {
    detail::Dialog* d = detail::FindDialog(hwnd);
    return d != nullptr && d->modal && !d->ended ? d : nullptr;
}

// Keys one by one. QKeySequence holds four keys at most, so the text is cut
// at its commas first; a comma right after "+" or at the start of a key is
// the comma key itself.
std::optional<std::vector<QKeyCombination>> ParseKeys(std::u16string_view text) {
    std::vector<QString> parts;
    QString part;
    for (char16_t c : text) {
        // Example: "Ctrl+,,Tab" keeps its first comma, since the part ends in "+", and splits at
        // the second, giving "Ctrl+," and "Tab". A leading comma is kept in the same way because
        // the part is still empty.
        if (c == u',' && !part.trimmed().isEmpty() && !part.endsWith(QLatin1Char('+'))) {
            parts.push_back(part.trimmed());
            part.clear();
        } else {
            part += QChar(c);
        }
    }
    // The last key has no comma behind it, so it is added here. Empty text, or a single comma at
    // the end as in "Tab,", leaves an empty part, which the loop below rejects.
    parts.push_back(part.trimmed());
    std::vector<QKeyCombination> keys;
    for (const QString& p : parts) {
        // One bad part fails the whole text. Callers parse before they press anything, so a
        // misspelt third key does not leave the first two pressed.
        if (p.isEmpty()) return std::nullopt;
        const QKeySequence sequence = QKeySequence::fromString(p, QKeySequence::PortableText);
        if (sequence.count() != 1) return std::nullopt;
        const Qt::Key key = sequence[0].key();
        if (key == Qt::Key_unknown || key == 0) return std::nullopt;
        keys.push_back(sequence[0]);
    }
    return keys;
}

// The text a keyboard sends with a key: printable keys only, and none
// under Ctrl.
QString KeyText(Qt::Key key, Qt::KeyboardModifiers mods) {
    if (mods & (Qt::ControlModifier | Qt::MetaModifier)) return {};
    // Named keys such as Tab, Return and the arrows have Qt codes above 0xFFFF and send no text.
    // The bound also keeps the cast to one char16_t from losing bits.
    if (key < Qt::Key_Space || key > 0xFFFF) return {};
    const QString text(QChar(static_cast<char16_t>(key)));
    if (!text[0].isPrint()) return {};
    // Qt's letter codes are the capitals: Key_A is 0x41, so a plain A must be lowered to "a", and
    // only Shift gives "A". Alt is not filtered out above, so Alt+C carries "c".
    return (mods & Qt::ShiftModifier) ? text.toUpper() : text.toLower();
}
}  // namespace

void SetDialogResponder(DialogResponder responder) {
    std::lock_guard<std::mutex> lock(gMutex);
    gResponder = std::move(responder);
}

namespace detail {
// Folds "none installed" into null, so a caller tests the pointer and not the function behind it.
// The pointer is to the shared responder itself, not to a copy.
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

// Children that DescribeControl does not recognise are left out, so an entry's place in the result
// is not its place among the child windows; use its hwnd or id. Enabled and visible are asked of
// the window, the rest comes from the control's record.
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
    // Reached only by a value outside the enumeration. Without a default case, the compiler can
    // warn when a new enumerator has no text.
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
    // A negative index means that no tab shows this text, and the sheet is then left as it is.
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
    // Without a Cancel button the close box stands in, and its result is Done once the event is
    // delivered.
    return button ? detail::ControlClick(button) : UserPressCloseBox(dialog);
}

UserAction UserPressEscape(HWND dialog) {
    detail::Dialog* d = Modal(dialog);
    if (d == nullptr) return UserAction::NoSuchControl;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Goes to the top-level widget whatever has the focus, unlike the keys of UserPressKeys. Done
    // means only that the event was delivered; IsModalOpen tells whether the dialog ended.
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

// For a plain dialog this goes straight to EndModal, with no button click or close event that its
// procedure could ignore. That is the difference from UserPressCancel.
void ForceEndModal(HWND dialog) {
    if (Modal(dialog) == nullptr) return;
    if (IsPropertySheet(dialog)) detail::SheetPressCancel(dialog);
    else detail::EndModal(dialog, IDCANCEL);
}

bool IsKeysText(std::u16string_view keys) { return ParseKeys(keys).has_value(); }

namespace {

// One key pressed and released on the window, as a person would: each event
// goes where the focus is at that moment (a press may move it).
void PressKey(const QPointer<QWidget>& window, QKeyCombination combination) {
    // Asked again before each of the three events, since a handler may move the focus or destroy
    // the window. Once the window is gone the QPointer is null and the remaining events are
    // dropped.
    auto focused = [&window]() -> QWidget* {
        if (window == nullptr) return nullptr;
        QWidget* focus = window->focusWidget();
        return focus != nullptr ? focus : window.data();
    };
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    Qt::Key key = combination.key();
    if (key == Qt::Key_Tab && (mods & Qt::ShiftModifier)) key = Qt::Key_Backtab;  // as a keyboard sends it
    const QString text = KeyText(key, mods);
    QKeyEvent shortcutOverride(QEvent::ShortcutOverride, key, mods, text);
    // A new event starts out accepted. Ignoring it first means that only a widget that claims the
    // key marks it accepted.
    shortcutOverride.ignore();
    if (QWidget* target = focused()) QCoreApplication::sendEvent(target, &shortcutOverride);
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    if (QWidget* target = focused()) QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    if (QWidget* target = focused()) QCoreApplication::sendEvent(target, &release);
}

}  // namespace

UserAction UserPressKeys(HWND dialog, std::u16string_view keys) {
    if (Modal(dialog) == nullptr) return UserAction::NoSuchControl;
    const std::optional<std::vector<QKeyCombination>> parsed = ParseKeys(keys);
    if (!parsed) return UserAction::NotApplicable;
    for (const QKeyCombination combination : *parsed) {
        // Looked up anew for each key, because the key before may have ended the modal. With
        // "Esc,Tab", if Esc ends it, Tab is not pressed and the result is still Done.
        detail::Dialog* d = Modal(dialog);
        if (d == nullptr) break;
        PressKey(QPointer<QWidget>(d->widget), combination);
    }
    return UserAction::Done;
}

UserAction UserPressWindowKeys(HWND window, std::u16string_view keys) {
    const std::optional<std::vector<QKeyCombination>> parsed = ParseKeys(keys);
    if (!parsed) return UserAction::NotApplicable;
    for (const QKeyCombination combination : *parsed) {
        QWidget* widget = WidgetOf(window);
        // A window that vanishes between keys is reported here, where UserPressKeys would stop and
        // return Done. Keys already pressed stay pressed.
        if (widget == nullptr) return UserAction::NoSuchControl;
        if (!widget->isVisible()) return UserAction::Hidden;
        PressKey(QPointer<QWidget>(widget), combination);
    }
    return UserAction::Done;
}

UserAction UserTurnWheel(HWND window, int steps) {
    // One event per notch: -3 sends three events of -120 each, and 0 sends none and returns Done
    // without looking at the window. The window is looked up each time, as a notch may close or
    // hide it.
    for (int i = 0; i < std::abs(steps); ++i) {
        QWidget* widget = WidgetOf(window);
        if (widget == nullptr) return UserAction::NoSuchControl;
        if (!widget->isVisible()) return UserAction::Hidden;
        // A notch of a wheel, the pointer in the window's middle.
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, steps > 0 ? 120 : -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(widget, &wheel);
    }
    return UserAction::Done;
}

UserAction UserRightClick(HWND window, int x, int y) {
    QWidget* widget = WidgetOf(window);
    if (widget == nullptr) return UserAction::NoSuchControl;
    if (!widget->isVisible()) return UserAction::Hidden;
    const QPointer<QWidget> guard(widget);
    const QPointF at(x, y);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    // The press may destroy the window, for instance through a menu it opens. The release then has
    // nowhere to go and the click counts as done.
    if (guard == nullptr) return UserAction::Done;
    // The last button argument is what is still held after the event: the right button during the
    // press, none after the release.
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
    return UserAction::Done;
}

bool FocusedControl(HWND dialog, int* id, std::string* kind) {
    if (Modal(dialog) == nullptr) return false;
    return detail::FocusedItem(dialog, id, kind);
}

UserAction ControlEntries(HWND control, std::vector<std::u16string>* entries) {
    detail::ControlInfo info;
    if (control == nullptr || !detail::DescribeControl(control, &info)) return UserAction::NoSuchControl;
    // Drop-downs and list boxes answer the same three questions under different message numbers,
    // so picking the numbers here lets one loop serve both. On any other kind the caller's vector
    // is left untouched.
    UINT count = 0, length = 0, text = 0;
    if (info.kind == "dropdown") {
        count = CB_GETCOUNT, length = CB_GETLBTEXTLEN, text = CB_GETLBTEXT;
    } else if (info.kind == "list") {
        count = LB_GETCOUNT, length = LB_GETTEXTLEN, text = LB_GETTEXT;
    } else {
        return UserAction::NotApplicable;
    }
    entries->clear();
    const LRESULT n = SendMessageW(control, count, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        const LRESULT size = SendMessageW(control, length, static_cast<WPARAM>(i), 0);
        // The length leaves out the terminating null, so the buffer has one unit more and is cut
        // back afterwards: "Red" gives 3, a buffer of 4, then 3 again. A negative length, the
        // error answer, counts as 0 and yields an empty entry, which keeps later entries at their
        // positions.
        std::u16string entry(static_cast<std::size_t>(std::max<LRESULT>(size, 0)) + 1, u'\0');
        SendMessageW(control, text, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry.data()));
        entry.resize(static_cast<std::size_t>(std::max<LRESULT>(size, 0)));
        entries->push_back(std::move(entry));
    }
    return UserAction::Done;
}

bool SnapshotWindow(HWND window, const std::string& pngPath) {
    QWidget* widget = WidgetOf(window);
    if (widget == nullptr) return false;
    // Renders the widget with its children, without the frame the window manager draws. The format
    // is named, so the path's suffix does not matter; false also covers a file that cannot be
    // written.
    return widget->grab().save(QString::fromStdString(pngPath), "PNG");
}

}  // namespace platform
