// Property sheets: a modal frame with tabs, OK and Cancel, whose pages are
// dialogs made from templates the first time they are shown.
#include "platform/property_sheets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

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

// One tab of a sheet. `hwnd` stays null until CreatePage makes the dialog on the first activation,
// and Notify passes over such a page, so a page that was not opened hears neither PSN_APPLY nor
// PSN_RESET. `container` is the tab's widget, made up front so that the tab exists before its
// dialog does.
struct Page {
    PROPSHEETPAGEW desc{};  // the sheet's copy, handed to the page with WM_INITDIALOG
    DialogTemplate dialog;
    HWND hwnd = nullptr;
    QWidget* container = nullptr;
    std::u16string title;
};

// The state of one open frame, found by its window through Sheets(). `current` is -1 until the
// first Activate gets through.
struct Sheet {
    HWND hwnd = nullptr;
    std::vector<Page> pages;  // never resized once built: pages keep pointers to their descriptors
    int current = -1;
    QTabWidget* tabs = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    // True while ShowTab moves the tabs, so the currentChanged handler can tell the code's own
    // change from the user's.
    bool switching = false;
};

// Open sheets by frame window. Handlers capture the HWND and look the sheet up here, so one that
// runs after the entry is erased finds nothing instead of a dangling pointer. The map is allocated
// once and not destroyed at process exit.
std::unordered_map<HWND, std::unique_ptr<Sheet>>& Sheets() {
    static auto* sheets = new std::unordered_map<HWND, std::unique_ptr<Sheet>>;
    return *sheets;
}

Sheet* FindSheet(HWND hwnd) {
    auto it = Sheets().find(hwnd);
    return it == Sheets().end() ? nullptr : it->second.get();
}

// The text a tab shows: "&&" is one ampersand, a single "&" marks a mnemonic.
std::u16string ShownText(std::u16string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "&Font && Color" becomes "Font & Color": the first ampersand is dropped, the pair gives
        // one and skips its second half. A single one at the end is dropped too.
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// Sends WM_NOTIFY and returns the page's answer; for PSN_KILLACTIVE anything but 0 is a refusal. A
// page without a dialog answers 0, which counts as consent. The note lives on the stack, so a page
// may use it only during the call.
LRESULT Notify(Sheet& sheet, Page& page, UINT code) {
    if (page.hwnd == nullptr) return 0;
    PSHNOTIFY note{{sheet.hwnd, 0, code}, 0};
    return SendMessageW(page.hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
}

// Makes the page's dialog once; later calls return true with `created` false. After a failure
// `hwnd` is still null, so the next activation tries again.
bool CreatePage(Sheet& sheet, Page& page, bool* created) {
    *created = false;
    if (page.hwnd != nullptr) return true;
    page.hwnd = CreateDialogFromTemplate(page.desc.hInstance, page.dialog, sheet.hwnd, page.desc.pfnDlgProc,
                                         page.container);
    if (page.hwnd == nullptr) return false;
    ShowWindow(page.hwnd, SW_SHOW);
    InitDialog(page.hwnd, reinterpret_cast<LPARAM>(&page.desc));
    *created = true;
    return true;
}

// Moves the tab widget without switching pages. It also puts the tab back after a refusal or a
// failure, when a click has already moved Qt to the new one.
void ShowTab(Sheet& sheet, int index) {
    sheet.switching = true;
    sheet.tabs->setCurrentIndex(index);
    sheet.switching = false;
}

// Leaves the current page (it may refuse) and makes `index` current.
UserAction Activate(Sheet& sheet, int index, bool leaveCurrent) {
    if (index < 0 || index >= static_cast<int>(sheet.pages.size())) return UserAction::OutOfRange;
    // `leaveCurrent` is false only for the start page, when there is no page to ask. Choosing the
    // current page again is Done at once, with no PSN_KILLACTIVE or PSN_SETACTIVE sent.
    if (leaveCurrent && sheet.current >= 0) {
        if (index == sheet.current) return UserAction::Done;
        if (Notify(sheet, sheet.pages[static_cast<std::size_t>(sheet.current)], PSN_KILLACTIVE) != 0) {
            ShowTab(sheet, sheet.current);
            return UserAction::Refused;
        }
    }
    Page& page = sheet.pages[static_cast<std::size_t>(index)];
    bool created = false;
    // When the dialog cannot be made, `current` stays as it was. For the start page that is -1,
    // and PropertySheetW gives the sheet up.
    if (!CreatePage(sheet, page, &created)) {
        if (sheet.current >= 0) ShowTab(sheet, sheet.current);
        return UserAction::NotApplicable;
    }
    // Only the current page shows, so nobody acts on the controls of another.
    if (sheet.current >= 0 && sheet.current != index)
        ShowWindow(sheet.pages[static_cast<std::size_t>(sheet.current)].hwnd, SW_HIDE);
    // Set before PSN_SETACTIVE, so a page that asks for the current page while handling it gets
    // itself.
    sheet.current = index;
    Notify(sheet, page, PSN_SETACTIVE);
    ShowWindow(page.hwnd, SW_SHOW);
    ShowTab(sheet, index);
    // Pages fill their controls in on PSN_SETACTIVE, after the first focus
    // selected an edit's text.
    if (created) SelectFocusedEditText(page.hwnd);
    return UserAction::Done;
}

// Ends the modal loop; `result` becomes what PropertySheetW returns. The Sheet is not freed here
// but after RunModal returns, so callers' references hold until then.
void End(Sheet& sheet, INT_PTR result) {
    // The tabs go with the window; their last signals must not reach pages
    // already destroyed.
    QObject::disconnect(sheet.tabs, nullptr, nullptr, nullptr);
    EndModal(sheet.hwnd, result);
}

// The in-memory template handed to the sheet callback before the sheet is
// made, in the extended form.
std::vector<WORD> FrameTemplate(DWORD style) {
    std::vector<WORD> words;
    auto put16 = [&](WORD w) { words.push_back(w); };
    // Low word first, as a little-endian DWORD lies in memory: 0x80C80000 goes in as 0x0000,
    // 0x80C8. The style can then be copied back out as one DWORD.
    auto put32 = [&](DWORD d) {
        put16(static_cast<WORD>(d & 0xFFFF));
        put16(static_cast<WORD>(d >> 16));
    };
    put16(1);       // dlgVer
    put16(0xFFFF);  // signature
    put32(0);       // helpID
    put32(0);       // exStyle
    // Two words and two DWORDs come before it, 4 + 8 = 12 bytes; PropertySheetW reads the style
    // back from that offset, so nothing may be inserted above.
    put32(style);   // style, byte 12
    put16(0);       // no items: the pages are added by the sheet
    // x, y, cx and cy: the real size comes from the layout later.
    for (int i = 0; i < 4; ++i) put16(0);
    put16(0);  // menu
    put16(0);  // class
    put16(0);  // title
    // The font fields, from here to the face name, belong in the template only because the style
    // has DS_SETFONT.
    put16(8);  // point size
    put16(400);
    put16(0x0100);  // italic 0, charset 1
    for (char16_t c : std::u16string_view(u"MS Shell Dlg")) put16(c);
    put16(0);
    return words;
}

}  // namespace

HWND SheetCurrentPage(HWND hwnd) {
    Sheet* sheet = FindSheet(hwnd);
    if (sheet == nullptr || sheet->current < 0) return nullptr;
    return sheet->pages[static_cast<std::size_t>(sheet->current)].hwnd;
}

// Works like a click on the tab: the current page is asked first and may refuse.
UserAction SheetSelectTab(HWND hwnd, int index) {
    Sheet* sheet = FindSheet(hwnd);
    if (sheet == nullptr) return UserAction::NoSuchControl;
    return Activate(*sheet, index, true);
}

// Takes the text as shown or the raw title, so "&General" is found by "General" and by "&General".
// The first match wins; -1 means none, or no such sheet.
int SheetTabIndex(HWND hwnd, std::u16string_view shownText) {
    Sheet* sheet = FindSheet(hwnd);
    if (sheet == nullptr) return -1;
    for (std::size_t i = 0; i < sheet->pages.size(); ++i)
        if (ShownText(sheet->pages[i].title) == shownText || sheet->pages[i].title == shownText)
            return static_cast<int>(i);
    return -1;
}

std::u16string SheetTabText(HWND hwnd) {
    Sheet* sheet = FindSheet(hwnd);
    if (sheet == nullptr || sheet->current < 0) return {};
    return ShownText(sheet->pages[static_cast<std::size_t>(sheet->current)].title);
}

QWidget* SheetTabBar(HWND hwnd) {
    Sheet* sheet = FindSheet(hwnd);
    return sheet != nullptr ? sheet->tabs->tabBar() : nullptr;
}

QWidget* SheetButton(HWND hwnd, int id) {
    Sheet* sheet = FindSheet(hwnd);
    if (sheet == nullptr) return nullptr;
    return id == IDOK ? sheet->ok : id == IDCANCEL ? sheet->cancel : nullptr;
}

int SheetPageCount(HWND hwnd) {
    Sheet* sheet = FindSheet(hwnd);
    return sheet != nullptr ? static_cast<int>(sheet->pages.size()) : 0;
}

// -1 stands both for no such sheet and for a sheet with no page active yet.
int SheetCurrentIndex(HWND hwnd) {
    Sheet* sheet = FindSheet(hwnd);
    return sheet != nullptr ? sheet->current : -1;
}

// Enter presses the focused push button, of the page or the frame, else OK.
void SheetPressEnter(HWND hwnd) {
    Sheet* sheet = FindSheet(hwnd);
    Dialog* d = FindDialog(hwnd);
    if (sheet == nullptr || d == nullptr) return;
    QWidget* focus = d->widget->focusWidget();
    // Cancel belongs to the frame, so the search through the page's children would miss it. OK
    // needs no case of its own, being the fallback.
    if (focus != nullptr && focus == sheet->cancel) {
        SheetPressCancel(hwnd);
        return;
    }
    if (HWND page = SheetCurrentPage(hwnd); page != nullptr && focus != nullptr) {
        for (HWND child : ChildWindows(page)) {
            ControlInfo info;
            if (WidgetOf(child) != focus || !DescribeControl(child, &info)) continue;
            // Only push buttons take Enter; with the focus on another kind of control the loop
            // finds nothing and OK is pressed.
            if (info.kind == "button" || info.kind == "defbutton") {
                ControlClick(child);
                return;
            }
        }
    }
    SheetPressOk(hwnd);
}

// The current page is asked first, and its refusal leaves the sheet open with no page applied.
// Then the pages that have a dialog get PSN_APPLY in tab order, and the sheet ends with 1.
UserAction SheetPressOk(HWND hwnd) {
    Sheet* sheet = FindSheet(hwnd);
    if (sheet == nullptr || !IsModalOpen(hwnd)) return UserAction::NoSuchControl;
    if (sheet->current >= 0 &&
        Notify(*sheet, sheet->pages[static_cast<std::size_t>(sheet->current)], PSN_KILLACTIVE) != 0)
        return UserAction::Refused;
    for (Page& page : sheet->pages) Notify(*sheet, page, PSN_APPLY);
    End(*sheet, 1);
    return UserAction::Done;
}

// Escape, the close box, the Cancel button and PSBTN_CANCEL all come here. Unlike OK it asks no
// page for consent; it sends PSN_RESET and ends the sheet with 0.
UserAction SheetPressCancel(HWND hwnd) {
    Sheet* sheet = FindSheet(hwnd);
    if (sheet == nullptr || !IsModalOpen(hwnd)) return UserAction::NoSuchControl;
    for (Page& page : sheet->pages) Notify(*sheet, page, PSN_RESET);
    End(*sheet, 0);
    return UserAction::Done;
}

}  // namespace detail

// Returns 1 for OK, 0 for Cancel and -1 when the sheet could not be opened. It checks and copies
// the pages, builds the frame, activates the start page, then stays in the modal loop until End.
INT_PTR PropertySheetW(const PROPSHEETHEADERW* h) {
    using namespace detail;
    INT_PTR result = -1;
    // The lambda writes to locals by reference and `result` is read right after, so this relies on
    // RunOnUiThread returning only once the lambda is done.
    RunOnUiThread([&] {
        // Pages are accepted only as an array of descriptors (PSH_PROPSHEETPAGE with `ppsp`), and
        // at least one is needed.
        if (h == nullptr || !(h->dwFlags & PSH_PROPSHEETPAGE) || h->nPages == 0 || h->ppsp == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return;
        }
        auto sheet = std::make_unique<Sheet>();
        sheet->pages.resize(h->nPages);
        // Templates are all looked up before a window exists, so an error here returns with
        // nothing to undo.
        for (UINT i = 0; i < h->nPages; ++i) {
            Page& page = sheet->pages[i];
            // A shallow copy: strings the descriptor points to still belong to the caller.
            page.desc = h->ppsp[i];
            if (page.desc.pszTemplate == nullptr || !IS_INTRESOURCE(page.desc.pszTemplate)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return;
            }
            auto dialog = FindDialogTemplate(
                page.desc.hInstance, static_cast<int>(reinterpret_cast<std::uintptr_t>(page.desc.pszTemplate)));
            if (!dialog) {
                SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
                return;
            }
            page.dialog = std::move(*dialog);
            page.title = (page.desc.dwFlags & PSP_USETITLE) && page.desc.pszTitle != nullptr
                             ? std::u16string(WideView(page.desc.pszTitle))
                             : page.dialog.caption;
        }

        DWORD style = DS_MODALFRAME | DS_3DLOOK | DS_CONTEXTHELP | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        std::vector<WORD> frame = FrameTemplate(style | WS_VISIBLE);
        if ((h->dwFlags & PSH_USECALLBACK) && h->pfnCallback != nullptr) {
            h->pfnCallback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(frame.data()));
            // The callback may edit the template in place, but only the style is taken back. If it
            // clears DS_CONTEXTHELP, the frame is made without it; changes to other fields have no
            // effect.
            std::memcpy(&style, reinterpret_cast<const unsigned char*>(frame.data()) + 12, sizeof style);
        }
        DialogTemplate frameDialog;
        // The callback saw WS_VISIBLE set; it is cleared here because the frame has no tabs or
        // page yet.
        frameDialog.style = style & ~WS_VISIBLE;
        frameDialog.caption = std::u16string(WideView(h->pszCaption));
        frameDialog.fontName = u"MS Shell Dlg";
        frameDialog.fontPointSize = 8;
        HWND hwnd = CreateDialogFromTemplate(h->hInstance, frameDialog, h->hwndParent, nullptr, nullptr);
        if (hwnd == nullptr) return;
        Dialog* d = FindDialog(hwnd);
        d->isSheet = true;
        d->modal = true;
        sheet->hwnd = hwnd;
        Sheet* s = sheet.get();
        // Registered before the start page is activated, since messages find the sheet by its
        // window. The move passes on ownership, not the object, so `s` stays valid.
        Sheets()[hwnd] = std::move(sheet);
        d->onEscape = [hwnd] { SheetPressCancel(hwnd); };
        d->onCloseBox = [hwnd] { SheetPressCancel(hwnd); };
        d->onEnter = [hwnd] { SheetPressEnter(hwnd); };
        // True means handled, with the answer in `out`. PSM_SETCURSEL answers FALSE when the
        // current page refuses or the index is out of range.
        d->onMessage = [hwnd](UINT msg, WPARAM wParam, LPARAM, LRESULT* out) {
            switch (msg) {
            case PSM_SETCURSEL:
                *out = SheetSelectTab(hwnd, static_cast<int>(wParam)) == UserAction::Done ? TRUE : FALSE;
                return true;
            case PSM_PRESSBUTTON:
                if (wParam == PSBTN_OK) SheetPressOk(hwnd);
                if (wParam == PSBTN_CANCEL) SheetPressCancel(hwnd);
                *out = 0;
                return true;
            case PSM_GETCURRENTPAGEHWND:
                *out = reinterpret_cast<LRESULT>(SheetCurrentPage(hwnd));
                return true;
            default:
                return false;
            }
        };

        // The frame: tabs sized for the largest page, OK and Cancel below.
        QWidget* widget = d->widget;
        // Lifts the size limits so that the layout can work out the size, which is fixed again
        // below.
        widget->setMinimumSize(0, 0);
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        const int margin = DialogUnitsToPixels(0, 0, 7, 7, d->units).width();
        auto* layout = new QVBoxLayout(widget);
        layout->setContentsMargins(margin, margin, margin, margin);
        s->tabs = new QTabWidget(widget);
        s->tabs->setUsesScrollButtons(false);
        QSize pageSize;
        for (Page& page : s->pages) {
            const QFont font = DialogFont(page.dialog);
            const QRect area = DialogUnitsToPixels(0, 0, page.dialog.cx, page.dialog.cy, DialogBaseUnits(font));
            // Takes the larger width and the larger height separately: areas of 200x100 and
            // 150x180 give 200x180. Each page is measured with its own template's font, without
            // making its dialog.
            pageSize = pageSize.expandedTo(area.size());
            page.container = new QWidget;
            s->tabs->addTab(page.container, Q(page.title));
        }
        // A second loop, as the common size is known only after the last page is measured.
        for (Page& page : s->pages) page.container->setMinimumSize(pageSize);
        layout->addWidget(s->tabs);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        const QRect button = DialogUnitsToPixels(0, 0, 50, 14, d->units);
        for (int id : {IDOK, IDCANCEL}) {
            auto* push = new QPushButton(id == IDOK ? QStringLiteral("OK") : QStringLiteral("Cancel"), widget);
            // Keeps Cancel from taking over the default mark when it gets the focus.
            push->setAutoDefault(false);
            push->setDefault(id == IDOK);
            push->setMinimumSize(button.width(), button.height());
            QObject::connect(push, &QPushButton::clicked, push, [hwnd, id] {
                if (id == IDOK) SheetPressOk(hwnd);
                else SheetPressCancel(hwnd);
            });
            buttons->addWidget(push);
            (id == IDOK ? s->ok : s->cancel) = push;
        }
        layout->addLayout(buttons);
        layout->activate();
        widget->setFixedSize(widget->sizeHint());
        SetWindowPos(hwnd, nullptr, 0, 0, widget->width(), widget->height(), SWP_NOMOVE | SWP_NOZORDER);

        // A start page out of range falls back to the first: 5 in a sheet of 3 pages opens page 0.
        const int start = h->nStartPage < h->nPages ? static_cast<int>(h->nStartPage) : 0;
        if (Activate(*s, start, false) != UserAction::Done) {
            // The window goes first and the entry after it, so a handler that runs during the
            // destruction still finds its sheet. `result` stays -1.
            DestroyWindow(hwnd);
            Sheets().erase(hwnd);
            return;
        }
        // Connected only now, because adding the first tab and showing the start page also change
        // the current index.
        QObject::connect(s->tabs, &QTabWidget::currentChanged, s->tabs, [hwnd](int index) {
            Sheet* sheet = FindSheet(hwnd);
            if (sheet == nullptr || sheet->switching || index == sheet->current) return;
            Activate(*sheet, index, true);
        });
        if ((h->dwFlags & PSH_USECALLBACK) && h->pfnCallback != nullptr) h->pfnCallback(hwnd, PSCB_INITIALIZED, 0);
        result = RunModal(hwnd);
        // Frees the Sheet, and with it the descriptors the pages were given, once the modal loop
        // is over.
        Sheets().erase(hwnd);
    });
    return result;
}

}  // namespace platform
