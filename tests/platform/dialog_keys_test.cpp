// Tests for the keyboard interface of dialogs and sheets
// (platform/dialog_keys.cpp). Keys are pressed as the keyboard delivers
// them (QTest: Qt's shortcut check first, then press and release on the
// focused widget), so a Qt shortcut that took a key first would show; the
// procedures record the clicks and changes that reach them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/dialog_automation.h"
#include "platform/dialogs.h"
#include "platform/property_sheets.h"
#include "platform/qt_bridge.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/windows.h"
#include "tests/support/scoped_overrides.h"

namespace platform {
namespace {

HINSTANCE KeysModule() { return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x7E00)); }

constexpr int kKeysDialog = 400, kFontPage = 410, kPlainPage = 420, kEmptyPage = 430;
constexpr int kSize = 10, kSizeSpin = 11;
constexpr int kRed = 20, kGreen = 21, kBlue = 22, kGrey = 23, kBold = 30, kWide = 40, kNarrow = 41;
constexpr int kOpen = 50, kOptions = 51;
constexpr int kFace = 411, kOpacity = 412, kPlainEdit = 421, kApply = 422;
constexpr int kTabs = 12320;

// The "Colour" group holds a disabled button; "Bold" is a group of its
// own; the two push buttons share the mnemonic O.
const char* const kScript = R"rc(
400 DIALOGEX 0, 0, 240, 160
STYLE DS_MODALFRAME | DS_SHELLFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Keys"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT           "&Size:", -1, 7, 8, 40, 8
    EDITTEXT        10, 50, 6, 40, 12, ES_NUMBER
    CONTROL         "", 11, "msctls_updown32", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 10, 12
    GROUPBOX        "&Colour", -1, 7, 24, 226, 26, WS_GROUP
    AUTORADIOBUTTON "&Red", 20, 15, 36, 50, 10, WS_TABSTOP
    AUTORADIOBUTTON "&Green", 21, 70, 36, 50, 10
    AUTORADIOBUTTON "Blue", 22, 125, 36, 50, 10, WS_DISABLED
    AUTORADIOBUTTON "Grey", 23, 180, 36, 50, 10
    AUTOCHECKBOX    "&Bold", 30, 7, 56, 60, 10, WS_GROUP
    AUTORADIOBUTTON "Wide", 40, 7, 70, 50, 10, WS_GROUP | WS_TABSTOP
    AUTORADIOBUTTON "Narrow", 41, 60, 70, 50, 10
    PUSHBUTTON      "&Open...", 50, 7, 90, 50, 14, WS_GROUP
    PUSHBUTTON      "&Options...", 51, 60, 90, 50, 14
    DEFPUSHBUTTON   "OK", 1, 130, 140, 50, 14, WS_GROUP
    PUSHBUTTON      "Cancel", 2, 183, 140, 50, 14
END

410 DIALOGEX 0, 0, 180, 90
STYLE DS_SHELLFONT | WS_CHILD | WS_CAPTION
CAPTION "Font"
FONT 8, "MS Shell Dlg"
BEGIN
    COMBOBOX        411, 7, 7, 100, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
    CONTROL         "", 412, "msctls_trackbar32", TBS_AUTOTICKS | WS_TABSTOP, 7, 30, 120, 16
END

420 DIALOGEX 0, 0, 180, 90
STYLE DS_SHELLFONT | WS_CHILD | WS_CAPTION
CAPTION "Plain"
FONT 8, "MS Shell Dlg"
BEGIN
    EDITTEXT        421, 7, 7, 100, 12
    PUSHBUTTON      "&Apply", 422, 7, 24, 50, 14
END

430 DIALOGEX 0, 0, 180, 90
STYLE DS_SHELLFONT | WS_CHILD | WS_CAPTION
CAPTION "Empty"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT           "Nothing here", -1, 7, 7, 100, 8
END
)rc";

void RegisterKeysResources() {
    static bool done = false;
    if (done) return;
    ASSERT_TRUE(RegisterModuleResources(KeysModule(), kScript, nullptr, 0));
    done = true;
}

// What reached the procedures: BN_CLICKED by control, and whatever the
// Font page's drop-down and track bar told their page (a choice, a move).
std::vector<int> gClicks;
int gFontNotes = 0;
std::set<int> gRefusingPages;  // pages answering PSN_KILLACTIVE with TRUE

INT_PTR KeysProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        SendDlgItemMessageW(hwnd, kGreen, BM_SETCHECK, BST_CHECKED, 0);
        SendDlgItemMessageW(hwnd, kSizeSpin, UDM_SETRANGE32, 1, 99);
        SetDlgItemTextW(hwnd, kSize, u"12");
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        gClicks.push_back(LOWORD(wParam));
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        const auto* desc = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        SetPropW(hwnd, u"page", reinterpret_cast<HANDLE>(desc->lParam));
        SendDlgItemMessageW(hwnd, kFace, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Sans"));
        SendDlgItemMessageW(hwnd, kFace, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Serif"));
        SendDlgItemMessageW(hwnd, kFace, CB_SETCURSEL, 0, 0);
        SendDlgItemMessageW(hwnd, kOpacity, TBM_SETPOS, TRUE, 50);
        return TRUE;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) gClicks.push_back(LOWORD(wParam));
        else if (LOWORD(wParam) == kFace) ++gFontNotes;
        return TRUE;
    case WM_HSCROLL:
        ++gFontNotes;
        return TRUE;
    case WM_NOTIFY: {
        const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        // As a real page does, the controls are filled in when the page shows.
        if (code == PSN_SETACTIVE) SetDlgItemTextW(hwnd, kPlainEdit, u"filled in");
        if (code != PSN_KILLACTIVE) return FALSE;
        const int page = static_cast<int>(reinterpret_cast<std::intptr_t>(GetPropW(hwnd, u"page")));
        SetWindowLongW(hwnd, DWL_MSGRESULT, gRefusingPages.count(page) ? TRUE : FALSE);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// The window system activates a shown window a moment later; Qt's own
// shortcuts only work in the active window, so the keys wait for that.
void LetTheWindowBecomeActive() { QCoreApplication::processEvents(); }

INT_PTR RunKeysDialog(const std::function<void(HWND)>& act) {
    testsupport::ScopedDialogResponder respond([&](HWND dialog) {
        LetTheWindowBecomeActive();
        gClicks.clear();
        act(dialog);
        if (IsModalOpen(dialog)) ForceEndModal(dialog);
    });
    return DialogBoxParamW(KeysModule(), MAKEINTRESOURCEW(kKeysDialog), nullptr, KeysProc, 0);
}

// Pages: 0 "Font", 1 "Plain", 2 "Empty".
INT_PTR RunKeysSheet(const std::function<void(HWND)>& act) {
    std::vector<PROPSHEETPAGEW> pages;
    for (int id : {kFontPage, kPlainPage, kEmptyPage}) {
        PROPSHEETPAGEW p{};
        p.dwSize = sizeof p;
        p.hInstance = KeysModule();
        p.pszTemplate = MAKEINTRESOURCEW(id);
        p.pfnDlgProc = PageProc;
        p.lParam = static_cast<LPARAM>(pages.size());
        pages.push_back(p);
    }
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    h.hInstance = KeysModule();
    h.pszCaption = u"Keys";
    h.nPages = static_cast<UINT>(pages.size());
    h.ppsp = pages.data();
    testsupport::ScopedDialogResponder respond([&](HWND sheet) {
        LetTheWindowBecomeActive();
        gClicks.clear();
        gFontNotes = 0;
        act(sheet);
        if (IsModalOpen(sheet)) ForceEndModal(sheet);
    });
    return PropertySheetW(&h);
}

// One key, as the keyboard sends it to whatever has the focus.
void Press(HWND modal, const char* key) {
    const QKeySequence sequence = QKeySequence::fromString(QString::fromLatin1(key));
    ASSERT_EQ(sequence.count(), 1) << key;
    QWidget* window = WidgetOf(modal);
    QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : window;
    QTest::keyClick(target, sequence[0].key(), sequence[0].keyboardModifiers());
}

int Focused(HWND modal) {
    int id = 0;
    std::string kind;
    return FocusedControl(modal, &id, &kind) ? id : 0;
}

bool Checked(HWND dlg, int id) { return SendDlgItemMessageW(dlg, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

std::vector<int> CheckedOf(HWND dlg, std::initializer_list<int> ids) {
    std::vector<int> on;
    for (int id : ids)
        if (Checked(dlg, id)) on.push_back(id);
    return on;
}

std::u16string SelectedText(HWND dlg, int id) {
    QLineEdit* edit = qobject_cast<QLineEdit*>(WidgetOf(GetDlgItem(dlg, id)));
    return edit != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(edit->selectedText().utf16())) : u"?";
}

class DialogKeys : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterKeysResources();
        gClicks.clear();
        gFontNotes = 0;
        gRefusingPages.clear();
    }
};

// Each row starts from the dialog as it opens (the focus on the size edit,
// Green checked) and presses its keys in turn; after each key the focus is
// where `focus` says.
TEST_F(DialogKeys, TabArrowsAndMnemonicsMoveTheFocusAndCheckAsWindowsDoes) {
    struct Row {
        const char* what;
        std::vector<const char*> keys;
        std::vector<int> focus;    // after each key
        std::vector<int> checked;  // of the radios and the check box, at the end
        std::vector<int> clicks;   // BN_CLICKED heard, in order
    };
    const std::vector<int> green{kGreen};
    const Row rows[] = {
        {"Tab: each stop once, a radio group at its checked or first button, no up-down; wrapping",
         {"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"},
         {kGreen, kBold, kWide, kOpen, kOptions, IDOK, IDCANCEL, kSize}, green, {}},
        {"Shift+Tab: the same stops backwards",
         {"Shift+Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab"},
         {IDCANCEL, IDOK, kOptions, kOpen, kWide, kBold, kGreen}, green, {}},
        {"arrows stay in the group, skip the disabled button, wrap, and click each radio they reach",
         {"Tab", "Right", "Down", "Left", "Up"}, {kGreen, kGrey, kRed, kGrey, kGreen}, green,
         {kGrey, kRed, kGrey, kGreen}},
        {"arrows on a check box alone in its group neither move nor toggle it",
         {"Tab", "Tab", "Down", "Left"}, {kGreen, kBold, kBold, kBold}, green, {}},
        {"arrows move between push buttons of one group without clicking",
         {"Shift+Tab", "Shift+Tab", "Shift+Tab", "Right", "Right"}, {IDCANCEL, IDOK, kOptions, kOpen, kOptions},
         green, {}},
        {"a radio group without a checked button is met at its first",
         {"Tab", "Tab", "Tab", "Down"}, {kGreen, kBold, kWide, kNarrow}, {kGreen, kNarrow}, {kNarrow}},
        {"a check box's and a radio's mnemonic click them",
         {"Alt+B", "Alt+R", "Alt+B"}, {kBold, kRed, kBold}, {kRed}, {kBold, kRed, kBold}},
        {"a text's and a frame's mnemonic focus the stop after them",
         {"Tab", "Alt+S", "Alt+C"}, {kGreen, kSize, kGreen}, green, {}},
        {"a mnemonic two buttons share only focuses, the next one each time",
         {"Alt+O", "Alt+O", "Alt+O"}, {kOpen, kOptions, kOpen}, green, {}},
        {"a letter nobody marks changes nothing", {"Alt+Q"}, {kSize}, green, {}},
        {"Enter presses the focused push button, not the default one",
         {"Alt+O", "Return"}, {kOpen, kOpen}, green, {kOpen}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RunKeysDialog([&](HWND dlg) {
            ASSERT_EQ(QApplication::activeWindow(), WidgetOf(dlg)) << "keys reach the active window, as a person's do";
            ASSERT_EQ(Focused(dlg), kSize);
            std::vector<int> focus;
            for (const char* key : row.keys) {
                Press(dlg, key);
                focus.push_back(Focused(dlg));
            }
            EXPECT_EQ(focus, row.focus);
            EXPECT_EQ(CheckedOf(dlg, {kRed, kGreen, kBlue, kGrey, kBold, kWide, kNarrow}), row.checked);
            EXPECT_EQ(gClicks, row.clicks);
        });
    }
}

TEST_F(DialogKeys, AnEditReachedByTheKeyboardHasItsTextSelectedSoTypingReplacesIt) {
    RunKeysDialog([](HWND dlg) {
        EXPECT_EQ(SelectedText(dlg, kSize), u"12") << "the first focus, given when the dialog opens";
        QTest::keyClick(WidgetOf(GetDlgItem(dlg, kSize)), Qt::Key_7);
        EXPECT_EQ(SelectedText(dlg, kSize), u"");
        Press(dlg, "Tab");
        Press(dlg, "Shift+Tab");
        EXPECT_EQ(SelectedText(dlg, kSize), u"7");
        Press(dlg, "Tab");
        Press(dlg, "Alt+S");
        EXPECT_EQ(SelectedText(dlg, kSize), u"7");
        // The up-down's buddy keeps its arrows: they step the number.
        Press(dlg, "Up");
        EXPECT_EQ(Focused(dlg), kSize);
        WCHAR text[16];
        GetDlgItemTextW(dlg, kSize, text, 16);
        EXPECT_EQ(std::u16string(text), u"8");
    });
}

TEST_F(DialogKeys, EnterAndEscapeEndTheDialogFromAnyControl) {
    struct Row {
        const char* what;
        std::vector<const char*> keys;
        INT_PTR result;
    };
    const Row rows[] = {
        {"Enter on an edit presses the default button", {"Return"}, IDOK},
        {"Enter on a radio button", {"Tab", "Return"}, IDOK},
        {"Escape on a check box", {"Tab", "Tab", "Escape"}, IDCANCEL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(RunKeysDialog([&](HWND dlg) {
                      for (const char* key : row.keys) Press(dlg, key);
                  }),
                  row.result);
    }
}

// A sheet's cycle is its tab bar, the page's stops, OK and Cancel; Ctrl+Tab
// and Ctrl+PgDn change the page whatever has the focus, and the new page's
// first stop takes it (the tab bar keeps it when it had it, or when the
// page has no stop).
TEST_F(DialogKeys, InASheetTabCyclesThroughFrameAndPageAndCtrlKeysChangeThePage) {
    struct Step {
        const char* key;
        int page;   // current page after the key
        int focus;  // control with the focus after it
    };
    const Step steps[] = {
        {"Tab", 0, kOpacity},
        {"Tab", 0, IDOK},
        {"Tab", 0, IDCANCEL},
        {"Tab", 0, kTabs},
        {"Tab", 0, kFace},
        {"Ctrl+PgDown", 1, kPlainEdit},  // from the drop-down
        {"Ctrl+PgUp", 0, kFace},
        {"Tab", 0, kOpacity},
        {"Ctrl+Tab", 1, kPlainEdit},  // from the track bar
        {"Ctrl+Tab", 2, kTabs},       // a page without a stop
        {"Ctrl+Tab", 0, kTabs},       // wrapping; the focus stays on the tabs
        {"Tab", 0, kFace},
        {"Ctrl+Shift+Tab", 2, kTabs},
        {"Shift+Tab", 2, IDCANCEL},
    };
    const std::u16string titles[] = {u"Font", u"Plain", u"Empty"};
    const INT_PTR result = RunKeysSheet([&](HWND sheet) {
        EXPECT_EQ(Focused(sheet), kFace);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.key);
            Press(sheet, step.key);
            EXPECT_EQ(CurrentTabText(sheet), titles[step.page]);
            EXPECT_EQ(Focused(sheet), step.focus);
        }
        EXPECT_EQ(gFontNotes, 0) << "neither the drop-down nor the track bar moved with the page keys";
        Press(sheet, "Ctrl+Tab");
        const HWND font = ActionTarget(sheet);
        EXPECT_EQ(SendDlgItemMessageW(font, kFace, CB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(SendDlgItemMessageW(font, kOpacity, TBM_GETPOS, 0, 0), 50);
        Press(sheet, "Escape");
    });
    EXPECT_EQ(result, 0);
}

TEST_F(DialogKeys, APageRefusingToBeLeftKeepsTheSheetAndTheFocusWhereTheyAre) {
    gRefusingPages = {1};
    RunKeysSheet([](HWND sheet) {
        Press(sheet, "Ctrl+Tab");
        ASSERT_EQ(CurrentTabText(sheet), u"Plain");
        for (const char* key : {"Ctrl+Tab", "Ctrl+PgUp"}) {
            Press(sheet, key);
            EXPECT_EQ(CurrentTabText(sheet), u"Plain") << key;
            EXPECT_EQ(Focused(sheet), kPlainEdit) << key;
        }
    });
}

TEST_F(DialogKeys, EnterPressesTheFocusedPushButtonOfASheetElseOkAndEscapeCancels) {
    struct Row {
        const char* what;
        std::vector<const char*> keys;  // from the drop-down on the first page
        INT_PTR result;
        std::vector<int> clicks;
    };
    const Row rows[] = {
        {"Enter on the drop-down", {"Return"}, 1, {}},
        {"Escape on the drop-down", {"Escape"}, 0, {}},
        {"Enter on a page's push button presses it, and the sheet stays", {"Ctrl+Tab", "Tab", "Return", "Escape"}, 0,
         {kApply}},
        {"Enter on Cancel", {"Shift+Tab", "Shift+Tab", "Return"}, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<int> clicks;
        const INT_PTR result = RunKeysSheet([&](HWND sheet) {
            ASSERT_EQ(Focused(sheet), kFace);
            for (const char* key : row.keys) Press(sheet, key);
            clicks = gClicks;
        });
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(clicks, row.clicks);
    }
}

TEST_F(DialogKeys, APageFilledInAsItShowsHasItsFirstEditSelected) {
    RunKeysSheet([](HWND sheet) {
        ASSERT_EQ(UserSelectTab(sheet, 1), UserAction::Done);
        EXPECT_EQ(Focused(sheet), kPlainEdit);
        EXPECT_EQ(SelectedText(ActionTarget(sheet), kPlainEdit), u"filled in");
    });
}

}  // namespace
}  // namespace platform
