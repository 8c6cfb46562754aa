// The keyboard interface of dialogs and sheets, as a Windows dialog gives
// it. Qt's own handling knows nothing of WS_TABSTOP, WS_GROUP or radio
// groups, so one application-wide filter sees every key meant for a widget
// of a modal dialog or sheet before that widget does, and does the dialog
// manager's job the way the message loop of a Windows modal hands each
// message to the dialog manager first: Tab order from the window records,
// radio groups as one stop, arrow keys within a group, mnemonics, page
// switching, Enter and Escape. What it does not take (typing, an edit's or
// list's own arrows, Space on a button) reaches the widget as before.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog_internal.h"
#include "platform/dialogs.h"
#include "platform/qt_bridge.h"
#include "platform/window_internal.h"
#include "platform/windows.h"

namespace platform::detail {

namespace {

// A control the keyboard may reach, or a part of a sheet's frame.
struct Entry {
    QWidget* widget = nullptr;
    HWND hwnd = nullptr;  // null for a sheet's tab bar and buttons
    int id = 0;
    DWORD style = 0;
    std::string kind;
    // The dialog, page or frame it sits in: groups never reach past one.
    int container = 0;
};

// One stop of the Tab cycle. A radio group spans its buttons and takes the
// focus at its checked one.
struct Stop {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t target = 0;
};

struct Layout {
    HWND modal = nullptr;
    bool sheet = false;
    std::vector<Entry> entries;  // in template order; a sheet's: tab bar, page, OK, Cancel
    std::vector<Stop> stops;
};

constexpr int kDialog = 0, kSheetTabs = 0, kSheetPage = 1, kSheetButtons = 2;

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

bool Usable(const Entry& e) {
    if (e.widget == nullptr) return false;
    if (e.hwnd != nullptr) return IsWindowVisible(e.hwnd) && IsWindowEnabled(e.hwnd);
    return e.widget->isVisible() && e.widget->isEnabled();
}

// Texts, frames and pictures never hold the focus; an up-down leaves it to
// its buddy.
bool TakesFocus(const Entry& e) {
    return e.kind != "static" && e.kind != "picture" && e.kind != "group" && e.kind != "updown";
}

bool ButtonLike(const Entry& e) {
    return e.kind == "button" || e.kind == "defbutton" || e.kind == "checkbox" || e.kind == "radio";
}

bool IsChecked(const Entry& e) {
    return e.hwnd != nullptr && SendMessageW(e.hwnd, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
}

void AddControls(Layout& layout, HWND parent, int container) {
    for (HWND child : ChildWindows(parent)) {
        ControlInfo info;
        if (!DescribeControl(child, &info)) continue;
        layout.entries.push_back({WidgetOf(child), child, GetDlgCtrlID(child), StyleOf(child), info.kind, container});
    }
}

void AddFramePart(Layout& layout, QWidget* widget, int id, DWORD style, const char* kind, int container) {
    if (widget != nullptr) layout.entries.push_back({widget, nullptr, id, style, kind, container});
}

// [first, end) of the group entry i is in: from the nearest WS_GROUP entry
// at or before it up to the next one.
std::pair<std::size_t, std::size_t> GroupOf(const std::vector<Entry>& entries, std::size_t i) {
    const int container = entries[i].container;
    std::size_t first = i;
    while (first > 0 && !(entries[first].style & WS_GROUP) && entries[first - 1].container == container) --first;
    std::size_t end = i + 1;
    while (end < entries.size() && !(entries[end].style & WS_GROUP) && entries[end].container == container) ++end;
    return {first, end};
}

void FindStops(Layout& layout) {
    const std::vector<Entry>& entries = layout.entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.kind != "radio") {
            if ((e.style & WS_TABSTOP) && TakesFocus(e) && Usable(e)) layout.stops.push_back({i, i, i});
            continue;
        }
        // A radio group is met once, at its first button.
        const auto [first, end] = GroupOf(entries, i);
        bool metBefore = false;
        for (std::size_t j = first; j < i; ++j) metBefore = metBefore || entries[j].kind == "radio";
        if (metBefore) continue;
        bool tabStop = false;
        std::optional<std::size_t> firstUsable, checked;
        std::size_t last = i;
        for (std::size_t j = i; j < end; ++j) {
            if (entries[j].kind != "radio") continue;
            last = j;
            tabStop = tabStop || (entries[j].style & WS_TABSTOP);
            if (!Usable(entries[j])) continue;
            if (!firstUsable) firstUsable = j;
            if (!checked && IsChecked(entries[j])) checked = j;
        }
        if (tabStop && firstUsable) layout.stops.push_back({i, last, checked.value_or(*firstUsable)});
    }
}

Layout LayoutOf(HWND modal) {
    Layout layout;
    layout.modal = modal;
    layout.sheet = IsPropertySheet(modal);
    if (layout.sheet) {
        AddFramePart(layout, SheetTabBar(modal), kSheetTabsId, WS_TABSTOP | WS_GROUP, "tab", kSheetTabs);
        if (HWND page = SheetCurrentPage(modal)) AddControls(layout, page, kSheetPage);
        AddFramePart(layout, SheetButton(modal, IDOK), IDOK, WS_TABSTOP | WS_GROUP, "defbutton", kSheetButtons);
        AddFramePart(layout, SheetButton(modal, IDCANCEL), IDCANCEL, WS_TABSTOP, "button", kSheetButtons);
    } else {
        AddControls(layout, modal, kDialog);
    }
    FindStops(layout);
    return layout;
}

std::optional<std::size_t> EntryOf(const Layout& layout, const QWidget* focus) {
    if (focus == nullptr) return std::nullopt;
    for (std::size_t i = 0; i < layout.entries.size(); ++i) {
        const QWidget* w = layout.entries[i].widget;
        if (w != nullptr && (w == focus || w->isAncestorOf(focus))) return i;
    }
    return std::nullopt;
}

void Focus(QWidget* widget, Qt::FocusReason reason) {
    widget->setFocus(reason);
    // The dialog manager selects an edit's text whenever it moves the focus
    // there, so what is typed next replaces it.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}

void FocusStop(const Layout& layout, std::size_t stop, Qt::FocusReason reason) {
    Focus(layout.entries[layout.stops[stop].target].widget, reason);
}

void Tab(const Layout& layout, std::optional<std::size_t> at, bool forward) {
    const std::vector<Stop>& stops = layout.stops;
    const std::size_t n = stops.size();
    if (n == 0) return;
    std::optional<std::size_t> current;
    if (at) {
        for (std::size_t s = 0; s < n; ++s) {
            const bool inside = stops[s].first <= *at && *at <= stops[s].last;
            if (inside && (stops[s].first == stops[s].last || layout.entries[*at].kind == "radio")) current = s;
        }
    }
    std::size_t next = forward ? 0 : n - 1;
    if (current) {
        next = forward ? (*current + 1) % n : (*current + n - 1) % n;
    } else if (at && forward) {
        for (std::size_t s = 0; s < n; ++s)
            if (stops[s].first > *at) {
                next = s;
                break;
            }
    } else if (at) {
        for (std::size_t s = n; s-- > 0;)
            if (stops[s].last < *at) {
                next = s;
                break;
            }
    }
    FocusStop(layout, next, forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

// Arrows on a button move within its group, and a radio button they reach
// is clicked, as Windows checks it.
void Arrow(const Layout& layout, std::size_t at, bool forward) {
    const auto [first, end] = GroupOf(layout.entries, at);
    const std::size_t size = end - first;
    for (std::size_t step = 1; step < size; ++step) {
        const std::size_t j = first + (at - first + (forward ? step : size - step)) % size;
        const Entry& e = layout.entries[j];
        if (!TakesFocus(e) || !Usable(e)) continue;
        Focus(e.widget, Qt::OtherFocusReason);
        if (e.kind == "radio") ControlClick(e.hwnd);
        return;
    }
}

// The letter a single "&" marks; "&&" is an ampersand.
QChar MnemonicOf(std::u16string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] != u'&') return QChar(text[i + 1]);
        ++i;
    }
    return {};
}

bool HasMnemonic(const Entry& e) {
    if (e.hwnd == nullptr) return false;
    if (e.kind == "static") return !(e.style & SS_NOPREFIX);
    return e.kind == "group" || ButtonLike(e);
}

std::u16string WindowText(HWND hwnd) {
    WCHAR text[1024];
    GetWindowTextW(hwnd, text, 1024);
    return text;
}

// A text or frame hands its mnemonic on to the tab stop after it.
void FocusStopAfter(const Layout& layout, std::size_t at) {
    if (layout.stops.empty()) return;
    std::size_t stop = 0;
    for (std::size_t s = 0; s < layout.stops.size(); ++s)
        if (layout.stops[s].first > at) {
            stop = s;
            break;
        }
    FocusStop(layout, stop, Qt::ShortcutFocusReason);
}

void Mnemonic(const Layout& layout, std::optional<std::size_t> at, QChar letter) {
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < layout.entries.size(); ++i) {
        const Entry& e = layout.entries[i];
        if (!HasMnemonic(e) || !Usable(e)) continue;
        const QChar m = MnemonicOf(WindowText(e.hwnd));
        if (!m.isNull() && m.toCaseFolded() == letter.toCaseFolded()) matches.push_back(i);
    }
    if (matches.empty()) return;
    // One control with the letter is used at once; among several, each
    // press only moves on to the next of them.
    std::size_t pick = matches.front();
    if (matches.size() > 1 && at) {
        for (std::size_t m : matches)
            if (m > *at) {
                pick = m;
                break;
            }
    }
    const Entry& e = layout.entries[pick];
    if (!ButtonLike(e)) {
        FocusStopAfter(layout, pick);
        return;
    }
    Focus(e.widget, Qt::ShortcutFocusReason);
    if (matches.size() == 1) ControlClick(e.hwnd);
}

// Through the same path as a click on a tab, so the page may refuse.
void SwitchPage(const Layout& layout, std::optional<std::size_t> at, bool forward) {
    const int count = SheetPageCount(layout.modal);
    const int current = SheetCurrentIndex(layout.modal);
    if (count < 2 || current < 0) return;
    const bool onTabs = at && layout.entries[*at].hwnd == nullptr && layout.entries[*at].id == kSheetTabsId;
    if (SheetSelectTab(layout.modal, (current + (forward ? 1 : count - 1)) % count) != UserAction::Done) return;
    const Layout after = LayoutOf(layout.modal);
    if (!onTabs) {
        for (std::size_t s = 0; s < after.stops.size(); ++s)
            if (after.entries[after.stops[s].target].container == kSheetPage) {
                FocusStop(after, s, Qt::TabFocusReason);
                return;
            }
    }
    if (QWidget* tabs = SheetTabBar(layout.modal)) tabs->setFocus(Qt::TabFocusReason);
}

enum class Job { None, Tab, Backtab, NextPage, PreviousPage, ArrowNext, ArrowPrevious, Mnemonic, Enter, Escape };

QChar MnemonicKey(const QKeyEvent& event) {
    const int key = event.key();
    if (key <= 0x20 || key > 0xFFFF) return {};
    const QChar c(static_cast<char16_t>(key));
    return c.isLetterOrNumber() ? c : QChar();
}

Job JobOf(const QKeyEvent& event, bool sheet) {
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
    if (mods & Qt::MetaModifier) return Job::None;
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // A keyboard sends Shift+Tab as Backtab, still with Shift.
        const bool back = event.key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
        if (alt) return Job::None;
        if (ctrl) return !sheet ? Job::None : back ? Job::PreviousPage : Job::NextPage;
        return back ? Job::Backtab : Job::Tab;
    }
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        if (!sheet || mods != Qt::ControlModifier) return Job::None;
        return event.key() == Qt::Key_PageDown ? Job::NextPage : Job::PreviousPage;
    case Qt::Key_Left:
    case Qt::Key_Up:
        return mods == Qt::NoModifier ? Job::ArrowPrevious : Job::None;
    case Qt::Key_Right:
    case Qt::Key_Down:
        return mods == Qt::NoModifier ? Job::ArrowNext : Job::None;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ctrl || alt ? Job::None : Job::Enter;
    case Qt::Key_Escape:
        return ctrl || alt ? Job::None : Job::Escape;
    default:
        return alt && !ctrl && !MnemonicKey(event).isNull() ? Job::Mnemonic : Job::None;
    }
}

class DialogKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
        if (!object->isWidgetType()) return false;
        auto* receiver = static_cast<QWidget*>(object);
        QWidget* window = receiver->window();
        const HWND modal = DialogOfWindow(window);
        if (modal == nullptr || !IsModalOpen(modal)) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const Job job = JobOf(*key, IsPropertySheet(modal));
        if (job == Job::None) return false;
        // A key a widget ignores comes here again for each parent on its
        // way up: the decision rests on the focus, so it comes out the same.
        QWidget* focus = window->focusWidget();
        if (focus == nullptr || !(focus == receiver || receiver->isAncestorOf(focus))) focus = receiver;
        const Layout layout = LayoutOf(modal);
        const std::optional<std::size_t> at = EntryOf(layout, focus);
        const bool arrow = job == Job::ArrowNext || job == Job::ArrowPrevious;
        // Edits, lists, drop-downs, track bars and the tab bar want their arrows.
        if (arrow && (!at || !ButtonLike(layout.entries[*at]))) return false;
        // Accepting the override keeps Qt's own shortcuts (the mnemonics of
        // buttons and tabs) from taking the key first.
        key->accept();
        if (event->type() == QEvent::ShortcutOverride) return true;
        switch (job) {
        case Job::Tab:
        case Job::Backtab: Tab(layout, at, job == Job::Tab); break;
        case Job::NextPage:
        case Job::PreviousPage: SwitchPage(layout, at, job == Job::NextPage); break;
        case Job::ArrowNext:
        case Job::ArrowPrevious: Arrow(layout, *at, job == Job::ArrowNext); break;
        case Job::Mnemonic: Mnemonic(layout, at, MnemonicKey(*key)); break;
        case Job::Enter: PressEnter(modal); break;
        case Job::Escape: PressEscape(modal); break;
        case Job::None: break;
        }
        return true;
    }
};

}  // namespace

void InstallDialogKeys() {
    static QPointer<QObject> filter;
    if (filter != nullptr || qApp == nullptr) return;
    filter = new DialogKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

void FocusFromKeyboard(HWND control) {
    if (QWidget* w = WidgetOf(control)) Focus(w, Qt::TabFocusReason);
}

void SelectFocusedEditText(HWND dialogOrPage) {
    QWidget* widget = WidgetOf(dialogOrPage);
    if (widget == nullptr) return;
    auto* edit = qobject_cast<QLineEdit*>(widget->window()->focusWidget());
    if (edit != nullptr && widget->isAncestorOf(edit)) edit->selectAll();
}

bool FocusedItem(HWND modal, int* id, std::string* kind) {
    Dialog* d = FindDialog(modal);
    if (d == nullptr || d->widget == nullptr) return false;
    const Layout layout = LayoutOf(modal);
    const std::optional<std::size_t> at = EntryOf(layout, d->widget->focusWidget());
    if (!at) return false;
    *id = layout.entries[*at].id;
    *kind = layout.entries[*at].kind;
    return true;
}

}  // namespace platform::detail
