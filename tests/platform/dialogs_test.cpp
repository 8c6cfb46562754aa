// Tests for modal dialogs, their controls and property sheets
// (platform/dialogs.cpp, controls.cpp, property_sheets.cpp,
// dialog_automation.cpp), driven through a responder as the dock's
// automation mode drives them: every action goes through the User*
// functions or a message, and the dialog procedures record what reaches
// them.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/dialog_automation.h"
#include "platform/dialogs.h"
#include "platform/gdiplus.h"
#include "platform/property_sheets.h"
#include "platform/qt_bridge.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/windows.h"
#include "tests/support/modal_guard.h"

namespace platform {
namespace {

// ---- the resources: one dialog with a control of every kind, three pages ----

HINSTANCE TestModule() { return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x7D00)); }

// The script below writes these numbers as plain digits, so a number changed here has to be
// changed there too.
constexpr int kControlsDialog = 100;
// RunSheet puts the pages in this order by default, so they become pages 0, 1 and 2 in the
// recorded events.
constexpr int kPageGeneral = 200, kPageTwo = 210, kPageThird = 220;
// Used twice in the script: as the BITMAP resource, and as the first field of control 81, which
// makes that static show the picture from the start.
constexpr int kGreenBitmap = 300;

// Control numbers of dialog 100.
constexpr int kName = 10, kCount = 11, kCountSpin = 12, kLimit = 13, kLimitSpin = 14;
constexpr int kAutoCheck = 20, kManualCheck = 21;
// In the script WS_GROUP stands on the first and the last of these. Controls 30 to 33 therefore
// form one group with a manual button in the middle, and 34 begins the next.
constexpr int kRadioOne = 30, kRadioTwo = 31, kManualRadio = 32, kRadioThree = 33, kNextGroup = 34;
constexpr int kPush = 40, kCombo = 50, kSortedCombo = 51, kList = 60, kQuietList = 61, kTrack = 70;
constexpr int kPicture = 80, kResourcePicture = 81;
// Controls of the pages.
constexpr int kPageCheck = 201, kPageEditor = 202;

// The order of the statements matters. Each up-down directly follows the edit it is to pair with,
// because UDS_AUTOBUDDY takes the control before it. The label comes before the name edit, so the
// first tab stop is not simply the first control. Of the two up-downs only control 12 has
// UDS_WRAP, and of the two list boxes only 61 lacks LBS_NOTIFY, which gives the tests a pair to
// compare.
const char* const kScript = R"rc(
#include "resource.h"
300 BITMAP "green.png"

100 DIALOGEX 0, 0, 260, 200
STYLE DS_MODALFRAME | DS_SHELLFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Controls"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT           "&Name:", -1, 7, 8, 40, 8
    EDITTEXT        10, 50, 6, 90, 12, ES_AUTOHSCROLL
    EDITTEXT        11, 50, 22, 40, 12, ES_NUMBER
    CONTROL         "", 12, "msctls_updown32", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_WRAP, 0, 0, 10, 12
    EDITTEXT        13, 100, 22, 40, 12, ES_NUMBER
    CONTROL         "", 14, "msctls_updown32", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 0, 0, 10, 12
    AUTOCHECKBOX    "&Automatic", 20, 7, 40, 80, 10
    CHECKBOX        "&Manual", 21, 90, 40, 80, 10
    AUTORADIOBUTTON "One", 30, 7, 54, 50, 10, WS_GROUP | WS_TABSTOP
    AUTORADIOBUTTON "Two", 31, 60, 54, 50, 10
    RADIOBUTTON     "Manual radio", 32, 113, 54, 60, 10
    AUTORADIOBUTTON "Three", 33, 176, 54, 50, 10
    AUTORADIOBUTTON "Next group", 34, 7, 66, 60, 10, WS_GROUP
    PUSHBUTTON      "&Push", 40, 70, 66, 50, 14
    COMBOBOX        50, 7, 84, 100, 60, CBS_DROPDOWNLIST | WS_VSCROLL
    COMBOBOX        51, 110, 84, 100, 60, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL
    LISTBOX         60, 7, 102, 80, 40
    LISTBOX         61, 90, 102, 80, 40, NOT LBS_NOTIFY
    CONTROL         "", 70, "msctls_trackbar32", TBS_AUTOTICKS | WS_TABSTOP, 7, 146, 120, 16
    CONTROL         "", 80, "Static", SS_BITMAP, 180, 102, 40, 30
    CONTROL         300, 81, "Static", SS_BITMAP, 180, 140, 40, 30
    DEFPUSHBUTTON   "OK", 1, 146, 178, 50, 14
    PUSHBUTTON      "Cancel", 2, 203, 178, 50, 14
END

200 DIALOGEX 0, 0, 180, 90
STYLE DS_SHELLFONT | WS_CHILD | WS_CAPTION
CAPTION "General"
FONT 8, "MS Shell Dlg"
BEGIN
    AUTOCHECKBOX    "&Enabled", 201, 7, 7, 100, 10
    PUSHBUTTON      "&Edit...", 202, 7, 24, 50, 14
END

210 DIALOGEX 0, 0, 180, 90
STYLE DS_SHELLFONT | WS_CHILD | WS_CAPTION
CAPTION "Caption not shown"
FONT 8, "MS Shell Dlg"
BEGIN
    EDITTEXT        211, 7, 7, 100, 12
END

220 DIALOGEX 0, 0, 180, 120
STYLE DS_SHELLFONT | WS_CHILD | WS_CAPTION
CAPTION "Third"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT           "Nothing to set here", -1, 7, 7, 100, 8
END
)rc";

constexpr QRgb kGreen = 0xFF00C000u;

// Runs its body once for the whole program, as each fixture's SetUp calls it. When the
// registration fails, ASSERT_TRUE returns from this function before the flag is set, so the next
// test tries again and fails as well instead of running without resources.
void RegisterTestResources() {
    static bool done = false;
    if (done) return;
    QImage green(24, 24, QImage::Format_ARGB32);
    green.fill(kGreen);
    // Static because the file entry below holds a bare pointer into these bytes, and they stay
    // valid after this function has returned.
    static QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    green.save(&buffer, "PNG");
    const ResourceFile files[] = {
        {"green.png", reinterpret_cast<const unsigned char*>(png.constData()), static_cast<std::size_t>(png.size())}};
    ASSERT_TRUE(RegisterModuleResources(TestModule(), kScript, files, 1));
    done = true;
}

// ---- what the procedures hear ----

// A message as the tests compare it: WM_COMMAND by control and
// notification, WM_HSCROLL by track bar, action and position, WM_NOTIFY by
// page (0, 1, 2 for a sheet's pages) and code.
struct Event {
    UINT msg = 0;
    // A control number for WM_COMMAND and the scroll messages, but a page number for WM_NOTIFY,
    // WM_INITDIALOG and WM_DESTROY. A plain dialog records its own start and end as page 0.
    int id = 0;
    UINT code = 0;
    int pos = 0;
    bool operator==(const Event& o) const { return msg == o.msg && id == o.id && code == o.code && pos == o.pos; }
};

Event Command(int id, WORD code) { return {WM_COMMAND, id, code, 0}; }
// The position defaults to 0, which is what TB_ENDTRACK carries at the end of a move.
Event Scroll(int id, WORD code, int pos = 0) { return {WM_HSCROLL, id, code, pos}; }
Event Note(int page, UINT code) { return {WM_NOTIFY, page, code, 0}; }
Event Init(int page = 0) { return {WM_INITDIALOG, page, 0, 0}; }
Event Destroy(int page = 0) { return {WM_DESTROY, page, 0, 0}; }
const Event kClose{WM_CLOSE, 0, 0, 0};

const char* MessageName(UINT msg) {
    switch (msg) {
    case WM_INITDIALOG: return "WM_INITDIALOG";
    case WM_COMMAND: return "WM_COMMAND";
    case WM_NOTIFY: return "WM_NOTIFY";
    case WM_HSCROLL: return "WM_HSCROLL";
    case WM_VSCROLL: return "WM_VSCROLL";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_DESTROY: return "WM_DESTROY";
    default: return "?";
    }
}

const char* NoteName(UINT code) {
    switch (code) {
    case PSN_SETACTIVE: return "PSN_SETACTIVE";
    case PSN_KILLACTIVE: return "PSN_KILLACTIVE";
    case PSN_APPLY: return "PSN_APPLY";
    case PSN_RESET: return "PSN_RESET";
    default: return "?";
    }
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Event.
// Without it a failed comparison would print raw bytes. A page's apply note prints as
// "WM_NOTIFY(1, PSN_APPLY)".
void PrintTo(const Event& e, std::ostream* os) {
    *os << MessageName(e.msg) << "(" << e.id << ", ";
    if (e.msg == WM_NOTIFY) *os << NoteName(e.code);
    else *os << e.code;
    if (e.pos != 0) *os << ", pos " << e.pos;
    *os << ")";
}

// Everything the procedures heard, in order of arrival. It is a global, like the variables after
// it, because window procedures are plain functions and cannot capture a test's locals. Clear
// empties it, and a test does so just before the action whose messages it wants to compare
// exactly.
std::vector<Event> gLog;
// What the procedures saw beside the events.
WPARAM gInitFocus = 0;
LPARAM gInitParam = 0;
std::u16string gTextAtChange;       // the edit's text as the EN_CHANGE handler reads it
std::vector<HWND> gScrollSenders;   // lParam of WM_HSCROLL
std::vector<HWND> gNotifySenders;   // hwndFrom of WM_NOTIFY
int gShows = 0;                     // QEvent::Show of a dialog's window

// Filled when a page gets WM_INITDIALOG, which is the one message whose lParam leads to the page's
// number. Later messages bring just the window, and PageProc looks it up here.
std::map<HWND, int> gPageOf;         // page window -> page number
std::map<int, HWND> gPageWindow;     // page number -> page window
std::map<int, LPARAM> gPageInitParam;  // page number -> the descriptor's lParam seen in WM_INITDIALOG

// What a procedure does beyond recording.
struct Behaviour {
    // Makes the dialog end itself while it handles WM_INITDIALOG, with initResult as its value.
    bool endInInit = false;
    INT_PTR initResult = 0;
    bool handleClose = false;          // WM_CLOSE ends the dialog with 77 itself
    std::set<int> refuseLeave;         // pages answering PSN_KILLACTIVE with TRUE
    // Called when the page's Edit button is pressed. Left empty, the press is recorded and
    // otherwise ignored.
    std::function<void(HWND page)> onPageEditor;
    bool clearHelpButton = false;      // the sheet callback takes DS_CONTEXTHELP away
};
// Read by the procedures while a dialog runs. SetUp puts the defaults back, so a test sets its
// wishes after SetUp, and again after each SetUp it calls itself.
Behaviour gDo;

class ShowSpy : public QObject {
protected:
    // Counts a show and returns false, so the event still reaches the window. Returning true would
    // swallow it and change the behaviour under test.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) ++gShows;
        return false;
    }
};
// One object for all dialogs, living as long as the program, so it outlasts each window it is
// installed on.
ShowSpy gShowSpy;

// Holds 255 characters and the terminator; a longer text would be cut off, which the short texts
// of these tests do not reach.
std::u16string ItemText(HWND dlg, int id) {
    WCHAR text[256];
    GetDlgItemTextW(dlg, id, text, 256);
    return text;
}

// Shared by the dialog and the page procedure. Each handles WM_INITDIALOG itself before coming
// here, since its lParam means something different to them. Nothing is answered here, so the
// callers decide on the return value afterwards.
void RecordCommonly(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int page) {
    switch (msg) {
    case WM_COMMAND:
        gLog.push_back(Command(LOWORD(wParam), HIWORD(wParam)));
        // The text is read inside the notification, not after the action. A control that sent
        // EN_CHANGE before storing the new text would leave the old one in gTextAtChange.
        if (HIWORD(wParam) == EN_CHANGE) gTextAtChange = ItemText(hwnd, LOWORD(wParam));
        break;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        HWND from = reinterpret_cast<HWND>(lParam);
        // The message names the control by its window, so the number is looked up from that.
        // Action and position share wParam, the action in the low word and the position in the
        // high one, which limits the recorded position to 16 bits.
        gLog.push_back({msg, GetDlgCtrlID(from), LOWORD(wParam), HIWORD(wParam)});
        gScrollSenders.push_back(from);
        break;
    }
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        gLog.push_back(Note(page, hdr->code));
        gNotifySenders.push_back(hdr->hwndFrom);
        break;
    }
    case WM_CLOSE:
        gLog.push_back(kClose);
        break;
    case WM_DESTROY:
        gLog.push_back(Destroy(page));
        break;
    default:
        break;
    }
}

INT_PTR DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        gLog.push_back(Init());
        // For WM_INITDIALOG wParam is the control about to get the focus, and lParam the value
        // passed to DialogBoxParamW.
        gInitFocus = wParam;
        gInitParam = lParam;
        // Installed during WM_INITDIALOG, which comes before the window is shown, so the first
        // show is counted too.
        if (QWidget* w = WidgetOf(hwnd)) w->installEventFilter(&gShowSpy);
        if (gDo.endInInit) EndDialog(hwnd, gDo.initResult);
        return TRUE;
    }
    // Records before acting. The log then holds the command or WM_CLOSE ahead of the WM_DESTROY
    // that ending the dialog brings.
    RecordCommonly(hwnd, msg, wParam, lParam, 0);
    // Answering TRUE marks the message as handled. Otherwise the FALSE at the end leaves WM_CLOSE
    // to the default handling, which turns it into an IDCANCEL command, and that command ends the
    // dialog in the branch below.
    if (msg == WM_CLOSE && gDo.handleClose) {
        EndDialog(hwnd, 77);
        return TRUE;
    }
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

INT_PTR PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        // A page's WM_INITDIALOG points to its descriptor, not to the bare parameter. RunSheet
        // stored 1000 plus the index there, so 1001 gives page 1.
        const auto* desc = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        const int page = static_cast<int>(desc->lParam - 1000);
        gPageOf[hwnd] = page;
        gPageWindow[page] = hwnd;
        gPageInitParam[page] = desc->lParam;
        gLog.push_back(Init(page));
        return TRUE;
    }
    auto found = gPageOf.find(hwnd);
    // A message arriving before the page's WM_INITDIALOG is recorded as page -1, so it shows up as
    // a mismatch and does not pass for page 0.
    const int page = found == gPageOf.end() ? -1 : found->second;
    RecordCommonly(hwnd, msg, wParam, lParam, page);
    if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_KILLACTIVE) {
        // A dialog procedure's return value says only whether it handled the message. The answer
        // itself goes into DWL_MSGRESULT: TRUE keeps the page, FALSE lets it go. It is written in
        // both cases so that no earlier answer stays behind.
        SetWindowLongW(hwnd, DWL_MSGRESULT, gDo.refuseLeave.count(page) ? TRUE : FALSE);
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == kPageEditor && gDo.onPageEditor) {
        gDo.onPageEditor(hwnd);
        return TRUE;
    }
    return FALSE;
}

// The sheet callback's view of the frame.
struct SheetCallbackSeen {
    // Starts at a value that is neither null nor a real window. The test expects null from
    // PSCB_PRECREATE, and with a null start it could not tell that from a callback that was not
    // called.
    HWND precreateWindow = reinterpret_cast<HWND>(1);
    std::vector<WORD> firstWords;
    DWORD precreateStyle = 0;
    HWND initialized = nullptr;
    int calls = 0;
};
SheetCallbackSeen gSheetSeen;

// Called twice for a sheet that opens: with PSCB_PRECREATE, where lParam points to the frame's
// template in memory and there is no window yet, then with PSCB_INITIALIZED and the sheet's
// window. Changes made to the template in the first call decide how the frame is built.
int SheetCallback(HWND hwnd, UINT msg, LPARAM lParam) {
    ++gSheetSeen.calls;
    if (msg == PSCB_PRECREATE) {
        gSheetSeen.precreateWindow = hwnd;
        const auto* words = reinterpret_cast<const WORD*>(lParam);
        gSheetSeen.firstWords = {words[0], words[1]};
        auto* bytes = reinterpret_cast<unsigned char*>(lParam);
        // In an extended dialog template the style follows two words and two double words, 2 + 2 +
        // 4 + 4 = 12 bytes in. It is copied with memcpy because the buffer is raw bytes and not an
        // object of type DWORD.
        std::memcpy(&gSheetSeen.precreateStyle, bytes + 12, sizeof(DWORD));
        if (gDo.clearHelpButton) {
            // Takes out the one bit and writes the style back to the same place. The copy in
            // gSheetSeen keeps the style as it was handed over.
            const DWORD style = gSheetSeen.precreateStyle & ~DS_CONTEXTHELP;
            std::memcpy(bytes + 12, &style, sizeof style);
        }
    } else if (msg == PSCB_INITIALIZED) {
        gSheetSeen.initialized = hwnd;
    }
    return 0;
}

// ---- running dialogs and sheets ----

int gResponderCalls = 0;

// The action is captured by value, because the responder is kept after this function returns. It
// is called for each modal that opens, nested ones included, and counts every call, so a test can
// tell that none or just one was shown.
void Respond(std::function<void(HWND)> act) {
    SetDialogResponder([act](HWND dialog) {
        ++gResponderCalls;
        act(dialog);
    });
}

INT_PTR RunDialog(const std::function<void(HWND)>& act, int templateId = kControlsDialog, LPARAM param = 0,
                  HINSTANCE module = TestModule()) {
    // The responder has to be in place first: the next call does not return until the dialog has
    // ended, so nothing after it could act on the open dialog. It gives back the EndDialog value,
    // or -1 when there is no such template.
    Respond(act);
    return DialogBoxParamW(module, MAKEINTRESOURCEW(templateId), nullptr, DialogProc, param);
}

INT_PTR RunSheet(const std::function<void(HWND)>& act, std::vector<int> templates = {kPageGeneral, kPageTwo, kPageThird},
                 UINT startPage = 0) {
    // The sheet header points into this vector, so it must not grow once ppsp is set and has to
    // live until PropertySheetW returns.
    std::vector<PROPSHEETPAGEW> pages;
    for (std::size_t i = 0; i < templates.size(); ++i) {
        PROPSHEETPAGEW p{};
        p.dwSize = sizeof p;
        p.hInstance = TestModule();
        p.pszTemplate = MAKEINTRESOURCEW(templates[i]);
        p.pfnDlgProc = PageProc;
        // The page's number travels in lParam, offset by 1000 so that page 0 does not look like a
        // parameter that was left out.
        p.lParam = static_cast<LPARAM>(1000 + i);
        // Only the second page brings its own title, which replaces the caption in its template.
        // The doubled ampersand stands for one literal ampersand, so its tab reads "A & B".
        if (i == 1) {
            p.dwFlags = PSP_USETITLE;
            p.pszTitle = u"A && B";
        }
        pages.push_back(p);
    }
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    // PSH_PROPSHEETPAGE says that ppsp holds an array of descriptors, and PSH_USECALLBACK makes
    // the sheet use pfnCallback; without these flags the two fields would not count.
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK;
    h.hInstance = TestModule();
    h.pszCaption = u"Settings";
    h.nPages = static_cast<UINT>(pages.size());
    h.nStartPage = startPage;
    h.ppsp = pages.data();
    h.pfnCallback = SheetCallback;
    Respond(act);
    return PropertySheetW(&h);
}

// Forgets the messages only. The page maps, the focus and parameter of WM_INITDIALOG and the
// counters stay, so a test can call this halfway through and still use the windows it has met.
void Clear() {
    gLog.clear();
    gScrollSenders.clear();
    gNotifySenders.clear();
}

// The controls dialog, handed to `act` once its WM_INITDIALOG has been heard,
// and cancelled afterwards.
INT_PTR WithControls(const std::function<void(HWND)>& act) {
    return RunDialog([&](HWND dlg) {
        // Drops the recorded WM_INITDIALOG, so the action starts with an empty log and can compare
        // it exactly.
        Clear();
        act(dlg);
        EXPECT_EQ(UserPressCancel(dlg), UserAction::Done);
    });
}

bool Checked(HWND dlg, int id) { return SendDlgItemMessageW(dlg, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Leaves the modal open. Should the layer fail to end it, the posted check
// ends it from inside the modal loop rather than letting the suite hang.
void LeaveOpen(HWND modal) {
    // With a delay of 0 the check runs in the next pass of the event loop, which is after the
    // responder has returned. If the layer has closed the modal by then, it finds nothing to do.
    QTimer::singleShot(0, [modal] {
        if (!IsModalOpen(modal)) return;
        ADD_FAILURE() << "the layer left the modal open after its responder returned";
        ForceEndModal(modal);
    });
}

void PressKey(HWND dialog, Qt::Key key) {
    // Sent straight to the dialog's widget, so it does not depend on which control has the focus,
    // and handled before sendEvent returns.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(WidgetOf(dialog), &press);
}

class DialogFixture : public ::testing::Test {
protected:
    // Puts every global back to its start value. GoogleTest calls it once per test, not per table
    // row, so tests that open a sheet for each row call it again themselves; otherwise page
    // windows of the row before would still be in the maps.
    void SetUp() override {
        RegisterTestResources();
        Clear();
        gDo = Behaviour{};
        gInitFocus = 0;
        gInitParam = 0;
        gTextAtChange.clear();
        gShows = 0;
        gResponderCalls = 0;
        gPageOf.clear();
        gPageWindow.clear();
        gPageInitParam.clear();
        gSheetSeen = SheetCallbackSeen{};
    }
    // The responder and onPageEditor may hold references to the test's locals, so both are dropped
    // before another test could trigger them.
    void TearDown() override {
        ResetModalResponders();
        gDo = Behaviour{};
    }
};

// ======================= dialog lifecycle =======================

class DialogLifecycle : public DialogFixture {};

TEST_F(DialogLifecycle, InitDialogCarriesTheParameterAndTheFirstTabStopThenEndDialogsValueIsReturned) {
    HWND seen = nullptr;
    const INT_PTR result = RunDialog(
        [&](HWND dlg) {
            seen = dlg;
            EXPECT_EQ(gLog, std::vector<Event>{Init()});
            EXPECT_EQ(gInitParam, 0x5EED);
            // The name edit: the static before it is no tab stop.
            EXPECT_EQ(reinterpret_cast<HWND>(gInitFocus), GetDlgItem(dlg, kName));
            // At least one show is required and not an exact number, since the window system may
            // show a window more than once.
            EXPECT_GE(gShows, 1);
            EXPECT_TRUE(IsModalOpen(dlg));
            EXPECT_FALSE(IsPropertySheet(dlg));
            EXPECT_EQ(DialogCaption(dlg), u"Controls");
            EXPECT_TRUE(EndDialog(dlg, 4242));
        },
        kControlsDialog, 0x5EED);
    EXPECT_EQ(result, 4242);
    EXPECT_EQ(gResponderCalls, 1);
    EXPECT_EQ(gLog.back(), Destroy());
    // The window is gone once the call has returned, and ending it again by its old handle must
    // fail without harm.
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_FALSE(EndDialog(seen, 1));
}

TEST_F(DialogLifecycle, EndDialogWhileInitialisingIsNeverShownNorAnswered) {
    gDo.endInInit = true;
    gDo.initResult = 9;
    const INT_PTR result = RunDialog([](HWND) { ADD_FAILURE() << "the responder saw a dialog that ended in WM_INITDIALOG"; });
    EXPECT_EQ(result, 9);
    EXPECT_EQ(gResponderCalls, 0);
    EXPECT_EQ(gShows, 0);
    // The procedure hears the start and the end and nothing between. The zero count of shows
    // proves that the window did not even flash up.
    EXPECT_EQ(gLog, (std::vector<Event>{Init(), Destroy()}));
}

TEST_F(DialogLifecycle, AMissingTemplateGivesMinusOneAndNothingRuns) {
    struct Case {
        const char* name;
        HINSTANCE module;
        int id;
    } cases[] = {
        {"an unknown dialog of a known module", TestModule(), 4711},
        {"a module without resources", reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x7D99)), kControlsDialog},
        {"a bitmap's number is no dialog", TestModule(), kGreenBitmap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        // The fixture does not reset the counter between rows, so it is done here.
        gResponderCalls = 0;
        EXPECT_EQ(RunDialog([](HWND) { ADD_FAILURE() << "shown"; }, c.id, 0, c.module), -1);
        EXPECT_EQ(gResponderCalls, 0);
        EXPECT_TRUE(gLog.empty());
    }
}

TEST_F(DialogLifecycle, EachWayOutReachesTheProcedureAsWindowsSendsIt) {
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        bool handleClose;
        INT_PTR result;
        std::vector<Event> heard;  // from the responder's action on
    };
    // The expected lists show who does what. The close box arrives as WM_CLOSE, becomes IDCANCEL
    // by default, and that command ends the dialog with 2. With handleClose the command does not
    // follow, and the result is 77. A dialog left open is ended by the layer with the value
    // IDCANCEL, but its procedure hears no command, just WM_DESTROY.
    const Case cases[] = {
        {"Escape sends IDCANCEL", [](HWND d) { EXPECT_EQ(UserPressEscape(d), UserAction::Done); }, false, IDCANCEL,
         {Command(IDCANCEL, BN_CLICKED), Destroy()}},
        {"the close box sends WM_CLOSE, then IDCANCEL", [](HWND d) { EXPECT_EQ(UserPressCloseBox(d), UserAction::Done); },
         false, IDCANCEL, {kClose, Command(IDCANCEL, BN_CLICKED), Destroy()}},
        {"a procedure handling WM_CLOSE keeps IDCANCEL back",
         [](HWND d) { EXPECT_EQ(UserPressCloseBox(d), UserAction::Done); }, true, 77, {kClose, Destroy()}},
        {"the Cancel button", [](HWND d) { EXPECT_EQ(UserPressCancel(d), UserAction::Done); }, false, IDCANCEL,
         {Command(IDCANCEL, BN_CLICKED), Destroy()}},
        {"the OK button", [](HWND d) { EXPECT_EQ(UserPressOk(d), UserAction::Done); }, false, IDOK,
         {Command(IDOK, BN_CLICKED), Destroy()}},
        {"Enter presses the default button", [](HWND d) { PressKey(d, Qt::Key_Return); }, false, IDOK,
         {Command(IDOK, BN_CLICKED), Destroy()}},
        {"a responder leaving the dialog open has it cancelled", LeaveOpen, false, IDCANCEL, {Destroy()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        gDo.handleClose = c.handleClose;
        const INT_PTR result = RunDialog([&](HWND dlg) {
            // Leaves WM_INITDIALOG out of the comparison, as the expected lists begin with the
            // action.
            Clear();
            c.act(dlg);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(gLog, c.heard);
    }
}

// ======================= buttons =======================

class ControlButtons : public DialogFixture {};

TEST_F(ControlButtons, AnAutomaticRadioClickUnchecksOnlyTheAutomaticRadiosOfItsGroup) {
    WithControls([](HWND dlg) {
        // BM_SETCHECK sets only its own button, so a group may hold several
        // checked ones, and it tells nobody.
        for (int id : {kRadioTwo, kManualRadio, kRadioThree, kNextGroup})
            SendDlgItemMessageW(dlg, id, BM_SETCHECK, BST_CHECKED, 0);
        EXPECT_TRUE(Checked(dlg, kRadioTwo) && Checked(dlg, kRadioThree));
        EXPECT_TRUE(gLog.empty());

        // The click walks the whole group from 30 to 33. It clears the automatic buttons 31 and
        // 33, passes over the manual one between them without stopping there, and ends before 34,
        // where WS_GROUP starts anew.
        EXPECT_EQ(UserClick(GetDlgItem(dlg, kRadioOne)), UserAction::Done);
        EXPECT_TRUE(Checked(dlg, kRadioOne));
        EXPECT_FALSE(Checked(dlg, kRadioTwo));
        EXPECT_FALSE(Checked(dlg, kRadioThree));
        EXPECT_TRUE(Checked(dlg, kManualRadio)) << "a radio button without \"auto\" is its dialog's business";
        EXPECT_TRUE(Checked(dlg, kNextGroup)) << "WS_GROUP starts another group";

        // From the middle of the group back to its first button.
        EXPECT_EQ(UserClick(GetDlgItem(dlg, kRadioThree)), UserAction::Done);
        EXPECT_TRUE(Checked(dlg, kRadioThree));
        EXPECT_FALSE(Checked(dlg, kRadioOne));
        // A click on the checked one leaves it checked.
        EXPECT_EQ(UserClick(GetDlgItem(dlg, kRadioThree)), UserAction::Done);
        EXPECT_TRUE(Checked(dlg, kRadioThree));
        // Three clicks give three notifications, the last of them for a button that was checked
        // already: a click is reported even when it changes nothing.
        EXPECT_EQ(gLog, (std::vector<Event>{Command(kRadioOne, BN_CLICKED), Command(kRadioThree, BN_CLICKED),
                                            Command(kRadioThree, BN_CLICKED)}));
        Clear();
    });
}

TEST_F(ControlButtons, AClickChangesOnlyAutomaticButtonsButAlwaysNotifies) {
    struct Case {
        int id;
        bool checkedBefore;
        bool checkedAfter;
    } cases[] = {
        {kAutoCheck, false, true},
        {kAutoCheck, true, false},
        {kManualCheck, false, false},
        {kManualCheck, true, true},
        {kManualRadio, false, false},
        {kPush, false, false},
    };
    WithControls([&](HWND dlg) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            SCOPED_TRACE(c.checkedBefore ? "checked before" : "unchecked before");
            // Sets the starting state by message, which notifies nobody. The single event expected
            // below can then come from the click alone.
            SendDlgItemMessageW(dlg, c.id, BM_SETCHECK, c.checkedBefore ? BST_CHECKED : BST_UNCHECKED, 0);
            Clear();
            EXPECT_EQ(UserClick(GetDlgItem(dlg, c.id)), UserAction::Done);
            EXPECT_EQ(Checked(dlg, c.id), c.checkedAfter);
            EXPECT_EQ(gLog, std::vector<Event>{Command(c.id, BN_CLICKED)});
        }
        Clear();
    });
}

TEST_F(ControlButtons, APersonCannotActOnADisabledOrHiddenControl) {
    struct Case {
        const char* name;
        int id;
        bool hide;  // else disable
        std::function<UserAction(HWND)> act;
        UserAction expected;
    };
    // Several kinds of action are tried, each on a control that is either disabled or hidden,
    // because each User* function has to check the state itself. The two refusals have different
    // results, so a caller can tell them apart.
    const Case cases[] = {
        {"a disabled push button", kPush, false, [](HWND c) { return UserClick(c); }, UserAction::Disabled},
        {"a hidden check box", kAutoCheck, true, [](HWND c) { return UserClick(c); }, UserAction::Hidden},
        {"a disabled radio button", kRadioTwo, false, [](HWND c) { return UserSetCheck(c, true); }, UserAction::Disabled},
        {"a disabled edit", kName, false, [](HWND c) { return UserType(c, u"typed"); }, UserAction::Disabled},
        {"a hidden drop-down list", kCombo, true, [](HWND c) { return UserSelect(c, 0); }, UserAction::Hidden},
        {"a disabled list box", kList, false, [](HWND c) { return UserDoubleClick(c, 0); }, UserAction::Disabled},
        {"a hidden track bar", kTrack, true, [](HWND c) { return UserSelect(c, 5); }, UserAction::Hidden},
        {"a disabled up-down", kCountSpin, false, [](HWND c) { return UserSpin(c, 1); }, UserAction::Disabled},
    };
    WithControls([&](HWND dlg) {
        // With an entry in each list, index 0 is a valid choice. The refusals below then come from
        // the control's state and not from an index out of range.
        SendDlgItemMessageW(dlg, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
        SendDlgItemMessageW(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
        const LRESULT comboBefore = SendDlgItemMessageW(dlg, kCombo, CB_GETCURSEL, 0, 0);
        const LRESULT listBefore = SendDlgItemMessageW(dlg, kList, LB_GETCURSEL, 0, 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            HWND control = GetDlgItem(dlg, c.id);
            if (c.hide) ShowWindow(control, SW_HIDE);
            else EnableWindow(control, FALSE);
            // Cleared after the state change and before the action, so whatever is in the log
            // afterwards was caused by the refused action.
            Clear();
            EXPECT_EQ(c.act(control), c.expected);
            EXPECT_TRUE(gLog.empty()) << "a refused action reached the dialog";
            // The control is put back at once, since the same dialog serves all rows and later
            // ones should meet it in its normal state.
            if (c.hide) ShowWindow(control, SW_SHOW);
            else EnableWindow(control, TRUE);
        }
        EXPECT_FALSE(Checked(dlg, kAutoCheck));
        EXPECT_FALSE(Checked(dlg, kRadioTwo));
        EXPECT_EQ(ItemText(dlg, kName), u"");
        EXPECT_EQ(ItemText(dlg, kCount), u"");
        EXPECT_EQ(SendDlgItemMessageW(dlg, kCombo, CB_GETCURSEL, 0, 0), comboBefore);
        EXPECT_EQ(SendDlgItemMessageW(dlg, kList, LB_GETCURSEL, 0, 0), listBefore);
    });
}

TEST_F(ControlButtons, EnableWindowReturnsWhetherTheWindowWasDisabled) {
    WithControls([](HWND dlg) {
        HWND push = GetDlgItem(dlg, kPush);
        // The return value describes the state before the call and not its success. Disabling an
        // enabled button gives FALSE, disabling it again TRUE, enabling it TRUE, and enabling it
        // once more FALSE.
        EXPECT_FALSE(EnableWindow(push, FALSE));
        EXPECT_FALSE(IsWindowEnabled(push));
        EXPECT_TRUE(EnableWindow(push, FALSE));
        EXPECT_TRUE(EnableWindow(push, TRUE));
        EXPECT_TRUE(IsWindowEnabled(push));
        EXPECT_FALSE(EnableWindow(push, TRUE));
        EXPECT_EQ(UserClick(push), UserAction::Done);
        Clear();
    });
}

// ======================= edits =======================

class ControlEdits : public DialogFixture {};

TEST_F(ControlEdits, TypedAndSetTextIsReportedWithEnChangeAndReadBack) {
    struct Case {
        const char* name;
        int id;
        bool typed;  // else set by SetDlgItemTextW
        const char16_t* text;
        const char16_t* shown;
    } cases[] = {
        {"typed text", kName, true, u"Comics, daily", u"Comics, daily"},
        {"set text", kName, false, u"Set by the dialog", u"Set by the dialog"},
        {"typed into a number edit keeps only digits", kLimit, true, u"12a3", u"123"},
        {"no sign nor decimal point in a number edit", kLimit, true, u"-4.5", u"45"},
    };
    WithControls([&](HWND dlg) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Clear();
            gTextAtChange.clear();
            if (c.typed) EXPECT_EQ(UserType(GetDlgItem(dlg, c.id), c.text), UserAction::Done);
            else EXPECT_TRUE(SetDlgItemTextW(dlg, c.id, c.text));
            ASSERT_FALSE(gLog.empty());
            // The number of notifications is left open, as typing may report each character or the
            // whole text at once. Every event there is must be this edit's EN_CHANGE.
            for (const Event& e : gLog) EXPECT_EQ(e, Command(c.id, EN_CHANGE));
            EXPECT_EQ(gTextAtChange, c.shown) << "the EN_CHANGE handler must read the new text";
            EXPECT_EQ(ItemText(dlg, c.id), c.shown);
            WCHAR text[64];
            // The returned length leaves out the terminator and counts the text as shown: "12a3"
            // typed into the number edit gives 3.
            EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, c.id), text, 64), static_cast<int>(std::u16string(c.shown).size()));
            EXPECT_EQ(std::u16string(text), c.shown);
        }
        Clear();
    });
}

// ======================= drop-down lists =======================

class ControlComboBox : public DialogFixture {};

std::vector<std::u16string> ComboEntries(HWND dlg, int id) {
    std::vector<std::u16string> entries;
    const LRESULT count = SendDlgItemMessageW(dlg, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT len = SendDlgItemMessageW(dlg, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // One place more than the reported length, filled with a marker character. If the control
        // did not write its terminator, a '#' would still stand in the last place, and the check
        // below would catch it.
        std::u16string text(static_cast<std::size_t>(len) + 1, u'#');
        EXPECT_EQ(SendDlgItemMessageW(dlg, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data())),
                  len);
        EXPECT_EQ(text[static_cast<std::size_t>(len)], u'\0');
        text.resize(static_cast<std::size_t>(len));
        entries.push_back(text);
    }
    return entries;
}

// Returns the index the entry ended up at. In an unsorted list that is the end; in a sorted one it
// is wherever the order puts it.
LRESULT Add(HWND dlg, int id, const char16_t* text) {
    return SendDlgItemMessageW(dlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

TEST_F(ControlComboBox, InsertKeepsOrderAndSortedAddIgnoresCase) {
    WithControls([](HWND dlg) {
        // Adding gives beta, Alpha. Zulu is inserted at 0 and pushes both back, then -1 appends
        // delta at index 3. Index 9 lies past the four entries and is refused, so the list stays
        // as it is.
        EXPECT_EQ(Add(dlg, kCombo, u"beta"), 0);
        EXPECT_EQ(Add(dlg, kCombo, u"Alpha"), 1);
        EXPECT_EQ(SendDlgItemMessageW(dlg, kCombo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"zulu")), 0);
        EXPECT_EQ(SendDlgItemMessageW(dlg, kCombo, CB_INSERTSTRING, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(u"delta")),
                  3);
        EXPECT_EQ(SendDlgItemMessageW(dlg, kCombo, CB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(u"far")), CB_ERR);
        EXPECT_EQ(ComboEntries(dlg, kCombo), (std::vector<std::u16string>{u"zulu", u"beta", u"Alpha", u"delta"}));

        for (const char16_t* s : {u"beta", u"Charlie", u"alpha2", u"Alpha"}) Add(dlg, kSortedCombo, s);
        // Case-sensitive order would put "Charlie" before "alpha2".
        EXPECT_EQ(ComboEntries(dlg, kSortedCombo),
                  (std::vector<std::u16string>{u"Alpha", u"alpha2", u"beta", u"Charlie"}));
        // The list is Alpha, alpha2, beta, Charlie at this point. Without regard to case BRAVO
        // belongs after beta and before Charlie, hence index 3; by character code it would come
        // before beta.
        EXPECT_EQ(Add(dlg, kSortedCombo, u"BRAVO"), 3);
        // Inserting is never sorted.
        EXPECT_EQ(SendDlgItemMessageW(dlg, kSortedCombo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"zz top")), 0);
        EXPECT_EQ(ComboEntries(dlg, kSortedCombo).front(), u"zz top");
        EXPECT_EQ(SendDlgItemMessageW(dlg, kSortedCombo, CB_GETLBTEXTLEN, 9, 0), CB_ERR);
        EXPECT_TRUE(gLog.empty()) << "filling a list notifies nobody";
    });
}

TEST_F(ControlComboBox, OnlyAPersonsChoiceNotifiesAndTheWindowTextIsTheSelection) {
    WithControls([](HWND dlg) {
        for (const char16_t* s : {u"Daily", u"Weekly", u"Monthly"}) Add(dlg, kCombo, s);
        HWND combo = GetDlgItem(dlg, kCombo);
        WCHAR text[64];
        // Filling a list chooses nothing: the dialog picks the entry.
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
        EXPECT_EQ(GetWindowTextW(combo, text, 64), 0);

        EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 1, 0), 1);
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
        GetWindowTextW(combo, text, 64);
        EXPECT_EQ(std::u16string(text), u"Weekly");
        EXPECT_TRUE(gLog.empty()) << "CB_SETCURSEL notifies nobody";

        EXPECT_EQ(UserSelect(combo, 2), UserAction::Done);
        // The order matters to a dialog that acts on the first notification: the change of
        // selection is reported before the end of the choice.
        EXPECT_EQ(gLog, (std::vector<Event>{Command(kCombo, CBN_SELCHANGE), Command(kCombo, CBN_SELENDOK)}));
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
        GetWindowTextW(combo, text, 64);
        EXPECT_EQ(std::u16string(text), u"Monthly");
        Clear();

        EXPECT_EQ(UserSelectText(combo, u"Daily"), UserAction::Done);
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
        // Three entries have the indexes 0 to 2, so 3 is refused, as is a text that is not in the
        // list. Both leave Daily selected.
        EXPECT_EQ(UserSelect(combo, 3), UserAction::OutOfRange);
        EXPECT_EQ(UserSelectText(combo, u"Yearly"), UserAction::OutOfRange);
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
        Clear();

        // -1 clears the selection, and Windows answers CB_ERR for it.
        EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0), CB_ERR);
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
        EXPECT_EQ(GetWindowTextW(combo, text, 64), 0);
        EXPECT_TRUE(gLog.empty());
    });
}

TEST_F(ControlComboBox, FindStringSearchesAfterTheStartIgnoringCaseAndWraps) {
    struct Case {
        const char* name;
        UINT msg;
        int start;
        const char16_t* text;
        LRESULT found;
    } cases[] = {
        {"from the top", CB_FINDSTRING, -1, u"al", 0},
        {"after the start", CB_FINDSTRING, 0, u"al", 1},
        {"round past the end", CB_FINDSTRING, 1, u"AL", 0},
        {"case ignored", CB_FINDSTRING, -1, u"cH", 3},
        {"the start itself comes last", CB_FINDSTRING, 2, u"beta", 2},
        {"a prefix only", CB_FINDSTRING, -1, u"eta", CB_ERR},
        {"not there", CB_FINDSTRING, -1, u"x", CB_ERR},
        {"exact skips a longer entry", CB_FINDSTRINGEXACT, -1, u"ALPHA2", 1},
        {"exact ignores case too", CB_FINDSTRINGEXACT, 1, u"alpha", 0},
        {"exact is no prefix search", CB_FINDSTRINGEXACT, -1, u"Char", CB_ERR},
    };
    WithControls([&](HWND dlg) {
        for (const char16_t* s : {u"Alpha", u"alpha2", u"beta", u"Charlie"}) Add(dlg, kCombo, s);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The start is an index after which the search begins, and -1 means before the first
            // entry. With Alpha, alpha2, beta, Charlie and start 1 the order is 2, 3, 0, 1, so
            // "AL" finds Alpha at 0. With start 2 the entry beta is looked at last and still
            // found.
            EXPECT_EQ(SendDlgItemMessageW(dlg, kCombo, c.msg, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.text)),
                      c.found);
        }
        EXPECT_TRUE(gLog.empty());
    });
}

// ======================= list boxes =======================

class ControlListBox : public DialogFixture {};

TEST_F(ControlListBox, MessagesFillAndSelectQuietlyAPersonsChoiceNotifies) {
    WithControls([](HWND dlg) {
        HWND list = GetDlgItem(dlg, kList);
        for (const char16_t* s : {u"first", u"second", u"third"})
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        // The list is now first, inserted, second, third. That explains the numbers below:
        // "inserted" has 8 characters, index 2 holds "second" with 6, and index 4 is one past the
        // end.
        EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(u"inserted")), 1);
        EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 4);
        EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 1, 0), 8);
        WCHAR text[32];
        EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text)), 6);
        EXPECT_EQ(std::u16string(text), u"second");
        EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 4, reinterpret_cast<LPARAM>(text)), LB_ERR);
        // The answer is the number of entries left, not the index that was removed.
        EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 1, 0), 3);
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);

        EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 1, 0), 1);
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
        EXPECT_TRUE(gLog.empty()) << "LB_SETCURSEL notifies nobody";

        EXPECT_EQ(UserSelect(list, 2), UserAction::Done);
        EXPECT_EQ(gLog, std::vector<Event>{Command(kList, LBN_SELCHANGE)});
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
        Clear();
        EXPECT_EQ(UserDoubleClick(list, 0), UserAction::Done);
        // A double click selects the entry first, so a handler of LBN_DBLCLK can ask for the
        // current selection and gets the entry that was clicked.
        EXPECT_EQ(gLog, (std::vector<Event>{Command(kList, LBN_SELCHANGE), Command(kList, LBN_DBLCLK)}));
        EXPECT_EQ(UserSelect(list, 3), UserAction::OutOfRange);
        Clear();

        // -1 clears the selection; Windows answers LB_ERR for it all the same.
        EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
        EXPECT_TRUE(gLog.empty());
    });
}

TEST_F(ControlListBox, WithoutLbsNotifyAPersonsChoiceTellsNobody) {
    WithControls([](HWND dlg) {
        HWND list = GetDlgItem(dlg, kQuietList);
        for (const char16_t* s : {u"one", u"two"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        EXPECT_EQ(UserSelect(list, 1), UserAction::Done);
        EXPECT_EQ(UserDoubleClick(list, 0), UserAction::Done);
        // The style silences the notifications only; the selection itself still follows the
        // person's last action.
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
        EXPECT_TRUE(gLog.empty());
    });
}

// ======================= up-down controls =======================

class ControlUpDown : public DialogFixture {};

TEST_F(ControlUpDown, AutoBuddyPairsWithTheEditBeforeItAndSitsInsideItsRightEdge) {
    WithControls([](HWND dlg) {
        EXPECT_EQ(reinterpret_cast<HWND>(SendDlgItemMessageW(dlg, kCountSpin, UDM_GETBUDDY, 0, 0)), GetDlgItem(dlg, kCount));
        EXPECT_EQ(reinterpret_cast<HWND>(SendDlgItemMessageW(dlg, kLimitSpin, UDM_GETBUDDY, 0, 0)), GetDlgItem(dlg, kLimit));
        const QRect spin = WidgetOf(GetDlgItem(dlg, kCountSpin))->geometry();
        const QRect buddy = WidgetOf(GetDlgItem(dlg, kCount))->geometry();
        // QRect::right is the last column inside the rectangle, so one more is the first column
        // beyond it. The edit has given up room at its right edge, and the up-down fills that
        // strip, whatever position the template gave it.
        EXPECT_EQ(spin.left(), buddy.right() + 1);
        EXPECT_EQ(spin.top(), buddy.top());
        EXPECT_EQ(spin.height(), buddy.height());
    });
}

TEST_F(ControlUpDown, StepsFromTheBuddysTextWithinTheRange) {
    struct Case {
        const char* name;
        int spin;
        bool range32;
        int lower, upper;
        const char16_t* typed;
        int steps;
        const char16_t* shown;
    } cases[] = {
        {"up from the upper end wraps to the lower", kCountSpin, false, 1, 10, u"10", 1, u"1"},
        {"down from the lower end wraps to the upper", kCountSpin, true, 1, 10, u"1", -1, u"10"},
        {"without UDS_WRAP the upper end holds", kLimitSpin, false, 1, 10, u"10", 1, u"10"},
        {"without UDS_WRAP the lower end holds", kLimitSpin, true, 1, 10, u"1", -3, u"1"},
        {"a step starts from the typed number", kCountSpin, true, 0, 100, u"50", 1, u"51"},
        {"several steps", kLimitSpin, false, 0, 100, u"7", 3, u"10"},
        {"16-bit range above 32767 is no negative number", kLimitSpin, false, 0, 30000, u"29999", 1, u"30000"},
        {"32-bit range beyond 16 bits", kLimitSpin, true, 0, 100000, u"65535", 1, u"65536"},
        {"up in an inverted range goes toward its upper end", kCountSpin, true, 100, 0, u"50", 1, u"49"},
    };
    WithControls([&](HWND dlg) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            HWND spin = GetDlgItem(dlg, c.spin);
            // Relies on the numbering of the script, where each up-down is one above its edit: 12
            // goes with 11 and 14 with 13.
            const int buddy = c.spin - 1;
            // The two messages pack the range differently. The 32-bit one takes the lower end in
            // wParam and the upper in lParam. The 16-bit one puts both into lParam, the upper end
            // in the low word and the lower in the high word.
            if (c.range32) SendMessageW(spin, UDM_SETRANGE32, static_cast<WPARAM>(c.lower), c.upper);
            else SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(c.upper), static_cast<WORD>(c.lower)));
            ASSERT_EQ(UserType(GetDlgItem(dlg, buddy), c.typed), UserAction::Done);
            Clear();
            EXPECT_EQ(UserSpin(spin, c.steps), UserAction::Done);
            EXPECT_EQ(ItemText(dlg, buddy), c.shown);
            // A row whose number stays at the end of its range changes no text, so no notification
            // is demanded there. In the others the edit's report has to be somewhere in the log,
            // among whatever else the step sent.
            if (std::u16string(c.typed) != c.shown) {
                EXPECT_NE(std::find(gLog.begin(), gLog.end(), Command(buddy, EN_CHANGE)), gLog.end())
                    << "the buddy reports its new number";
                EXPECT_EQ(gTextAtChange, c.shown);
            }
        }
        Clear();
    });
}

TEST_F(ControlUpDown, GetPosFlagsABuddyTextOutOfRangeAndAClickStepsUp) {
    struct Case {
        const char16_t* typed;
        bool error;
        int pos;  // when no error
    } cases[] = {
        {u"42", false, 42},
        {u"0", false, 0},
        {u"100", false, 100},
        {u"101", true, 0},
        {u"", true, 0},
    };
    WithControls([&](HWND dlg) {
        HWND spin = GetDlgItem(dlg, kLimitSpin);
        SendMessageW(spin, UDM_SETRANGE32, 0, 100);
        for (const Case& c : cases) {
            SCOPED_TRACE(Utf16ToUtf8(c.typed));
            UserType(GetDlgItem(dlg, kLimit), c.typed);
            // Begins as neither TRUE nor FALSE. If the control did not write to it, it would count
            // as an error and the rows with a valid number would fail.
            BOOL error = 7;
            const LRESULT pos = SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
            EXPECT_EQ(error != FALSE, c.error);
            // With the error flag set the returned position is left unchecked, so the rows for 101
            // and for the empty text carry a 0 that is not compared.
            if (!c.error) {
                EXPECT_EQ(pos, c.pos);
            }
        }
        UserType(GetDlgItem(dlg, kLimit), u"20");
        // A click on the up-down itself stands for one step up, from 20 to 21.
        EXPECT_EQ(UserClick(spin), UserAction::Done);
        EXPECT_EQ(ItemText(dlg, kLimit), u"21");
        // UserSelect steps an up-down to a position, as its header promises.
        EXPECT_EQ(UserSelect(spin, 7), UserAction::Done);
        EXPECT_EQ(ItemText(dlg, kLimit), u"7");
        Clear();
    });
}

// ======================= track bars =======================

class ControlTrackBar : public DialogFixture {};

TEST_F(ControlTrackBar, MessagesSetQuietlyAPersonsMoveScrollsTheDialog) {
    WithControls([](HWND dlg) {
        HWND track = GetDlgItem(dlg, kTrack);
        // Here the lower end is in the low word and the upper in the high one, the reverse of
        // UDM_SETRANGE above.
        SendMessageW(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 50));
        EXPECT_EQ(SendMessageW(track, TBM_GETRANGEMIN, 0, 0), 0);
        EXPECT_EQ(SendMessageW(track, TBM_GETRANGEMAX, 0, 0), 50);
        SendMessageW(track, TBM_SETPAGESIZE, 0, 10);
        EXPECT_EQ(SendMessageW(track, TBM_GETPAGESIZE, 0, 0), 10);
        SendMessageW(track, TBM_SETTICFREQ, 5, 0);
        SendMessageW(track, TBM_SETPOS, TRUE, 20);
        EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), 20);
        SendMessageW(track, TBM_SETPOS, TRUE, 99);
        EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), 50) << "a position past the range stops at its end";
        EXPECT_TRUE(gLog.empty()) << "TBM_SETPOS notifies nobody";

        EXPECT_EQ(UserSelect(track, 30), UserAction::Done);
        // A person's move is heard as a drag, a release and an end. The first two carry the new
        // position, so a handler may use either; the last one carries 0 and says nothing about
        // where the thumb is.
        EXPECT_EQ(gLog, (std::vector<Event>{Scroll(kTrack, TB_THUMBTRACK, 30), Scroll(kTrack, TB_THUMBPOSITION, 30),
                                            Scroll(kTrack, TB_ENDTRACK)}));
        for (HWND from : gScrollSenders) EXPECT_EQ(from, track);
        EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), 30);
        Clear();
        // The two ways of setting a position differ at the limits: TBM_SETPOS with 99 stopped at
        // 50, while a person's choice of 51 is refused and changes nothing.
        EXPECT_EQ(UserSelect(track, 51), UserAction::OutOfRange);
        EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), 30);
        EXPECT_TRUE(gLog.empty());
    });
}

// ======================= static pictures and snapshots =======================

class ControlPicture : public DialogFixture {};

HBITMAP SolidBitmap(QRgb colour) {
    // The colours used here are opaque, and for those the premultiplied value equals the plain
    // one. A row takes 24 * 4 = 96 bytes, with no padding.
    std::vector<std::uint32_t> pixels(24 * 24, colour);
    return CreateBitmapFromPremultiplied(24, 24, 24 * 4, pixels.data());
}

// The colour the snapshot shows at the centre of a control.
QRgb ShownAt(const QImage& shot, HWND dlg, int id) {
    QWidget* dialog = WidgetOf(dlg);
    QWidget* control = WidgetOf(GetDlgItem(dlg, id));
    const QPoint centre = control->mapTo(dialog, control->rect().center());
    // A snapshot may have more pixels than the dialog has units, as on a high-density screen. With
    // a picture 800 wide for a dialog of 400 the scale is 2, and a centre at 100 is read at 200.
    const double scale = static_cast<double>(shot.width()) / dialog->width();
    // Alpha is forced to opaque, so the comparison is about the colour alone.
    return shot.pixel(static_cast<int>(centre.x() * scale), static_cast<int>(centre.y() * scale)) | 0xFF000000u;
}

TEST_F(ControlPicture, KeepsShowingAPictureItsCallerDeletedAndShowsTheTemplatesBitmap) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("dialog.png").toStdString();
    constexpr QRgb kRed = 0xFFE00000u, kBlue = 0xFF0000E0u;
    WithControls([&](HWND dlg) {
        HBITMAP red = SolidBitmap(kRed);
        HBITMAP blue = SolidBitmap(kBlue);
        // STM_SETIMAGE returns the picture that was there before: none the first time, then the
        // red one. The control does not delete it, which is why the caller can still delete both
        // below.
        EXPECT_EQ(SendDlgItemMessageW(dlg, kPicture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(red)), 0);
        EXPECT_EQ(SendDlgItemMessageW(dlg, kPicture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(blue)),
                  reinterpret_cast<LRESULT>(red));
        EXPECT_EQ(SendDlgItemMessageW(dlg, kPicture, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(blue));
        // Deleted while the blue picture is on display. The snapshot further down proves that the
        // control does not need the caller's handle to go on drawing.
        EXPECT_TRUE(DeleteObject(red));
        EXPECT_TRUE(DeleteObject(blue));

        bool described = false;
        for (const ControlState& c : DescribeControls(dlg)) {
            if (c.id != kPicture) continue;
            described = true;
            EXPECT_EQ(c.kind, "picture");
            EXPECT_TRUE(c.visible);
        }
        EXPECT_TRUE(described);

        // A failed ASSERT leaves only this lambda, so WithControls still cancels the dialog and
        // the test ends normally.
        ASSERT_TRUE(SnapshotWindow(dlg, path));
        const QImage shot(QString::fromStdString(path));
        ASSERT_FALSE(shot.isNull());
        EXPECT_GT(shot.width(), 0);
        EXPECT_GT(shot.height(), 0);
        EXPECT_EQ(ShownAt(shot, dlg, kPicture), kBlue) << "the picture went with the caller's bitmap";
        EXPECT_EQ(ShownAt(shot, dlg, kResourcePicture), kGreen) << "the template's bitmap resource is not shown";
    });
}

// ======================= property sheets =======================

class SheetPages : public DialogFixture {};

// Picks out the sheet's notifications, so that page starts and the destruction at the end do not
// get into a comparison about PSN codes.
std::vector<Event> Notes() {
    std::vector<Event> notes;
    for (const Event& e : gLog)
        if (e.msg == WM_NOTIFY) notes.push_back(e);
    return notes;
}

TEST_F(SheetPages, PagesAreMadeWhenFirstShownAndOkAppliesEveryMadePage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("sheet.png").toStdString();
    HWND sheetSeen = nullptr;
    const INT_PTR result = RunSheet([&](HWND sheet) {
        sheetSeen = sheet;
        EXPECT_TRUE(IsPropertySheet(sheet));
        EXPECT_EQ(gSheetSeen.initialized, sheet) << "PSCB_INITIALIZED comes with the sheet before it is shown";
        EXPECT_EQ(CurrentTabText(sheet), u"General");
        // Only the start page exists when the sheet opens. It is initialised first and told that
        // it is active afterwards.
        EXPECT_EQ(gLog, (std::vector<Event>{Init(0), Note(0, PSN_SETACTIVE)}));
        EXPECT_EQ(gPageInitParam[0], 1000) << "WM_INITDIALOG points to the page's descriptor";
        EXPECT_EQ(gPageWindow.count(1), 0u);
        Clear();

        EXPECT_EQ(UserSelectTabText(sheet, u"A & B"), UserAction::Done);
        // The old page is asked before the new one is made. Were the order the other way round, a
        // refusal would leave behind a page that was never shown.
        EXPECT_EQ(gLog, (std::vector<Event>{Note(0, PSN_KILLACTIVE), Init(1), Note(1, PSN_SETACTIVE)}));
        EXPECT_EQ(gPageInitParam[1], 1001);
        EXPECT_EQ(CurrentTabText(sheet), u"A & B");
        const HWND current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        EXPECT_EQ(current, gPageWindow[1]);
        EXPECT_EQ(ActionTarget(sheet), gPageWindow[1]);
        Clear();

        // Back to a page made before: no second WM_INITDIALOG.
        EXPECT_EQ(SendMessageW(sheet, PSM_SETCURSEL, 0, 0), TRUE);
        EXPECT_EQ(gLog, (std::vector<Event>{Note(1, PSN_KILLACTIVE), Note(0, PSN_SETACTIVE)}));
        EXPECT_EQ(CurrentTabText(sheet), u"General");
        EXPECT_EQ(ActionTarget(sheet), gPageWindow[0]);
        EXPECT_EQ(UserSelectTab(sheet, 3), UserAction::OutOfRange);

        ASSERT_TRUE(SnapshotWindow(sheet, path));
        EXPECT_GT(QImage(QString::fromStdString(path)).width(), 0);
        Clear();

        EXPECT_EQ(UserPressOk(sheet), UserAction::Done);
        // OK first asks the page on display whether it may be left, then applies the made pages in
        // order, including page 1, which is not on display. Page 2 was never made and hears
        // nothing.
        EXPECT_EQ(gLog, (std::vector<Event>{Note(0, PSN_KILLACTIVE), Note(0, PSN_APPLY), Note(1, PSN_APPLY)}));
        for (HWND from : gNotifySenders) EXPECT_EQ(from, sheet) << "hwndFrom is the sheet";
        Clear();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(gResponderCalls, 1);
    EXPECT_EQ(gPageWindow.count(2), 0u) << "the third page was never shown";
    EXPECT_TRUE(Notes().empty());
    // Only the pages made are destroyed, with the sheet.
    std::vector<Event> destroyed = gLog;
    // The order in which the pages are destroyed is not promised, so the events are sorted by page
    // before they are compared.
    std::sort(destroyed.begin(), destroyed.end(), [](const Event& a, const Event& b) { return a.id < b.id; });
    EXPECT_EQ(destroyed, (std::vector<Event>{Destroy(0), Destroy(1)}));
    EXPECT_FALSE(IsWindow(sheetSeen));
}

TEST_F(SheetPages, EachWayOutNotifiesTheMadePagesOnly) {
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        INT_PTR result;
        std::vector<Event> notes;  // after the second page was shown
    };
    // Both lists assume that pages 0 and 1 were made and page 1 is on display. Cancelling resets
    // both without asking whether the page may be left; applying asks page 1 first and page 0 not
    // at all.
    const std::vector<Event> reset{Note(0, PSN_RESET), Note(1, PSN_RESET)};
    const std::vector<Event> applied{Note(1, PSN_KILLACTIVE), Note(0, PSN_APPLY), Note(1, PSN_APPLY)};
    const Case cases[] = {
        {"Cancel", [](HWND s) { EXPECT_EQ(UserPressCancel(s), UserAction::Done); }, 0, reset},
        {"Escape", [](HWND s) { EXPECT_EQ(UserPressEscape(s), UserAction::Done); }, 0, reset},
        {"the close box", [](HWND s) { EXPECT_EQ(UserPressCloseBox(s), UserAction::Done); }, 0, reset},
        {"PSM_PRESSBUTTON Cancel", [](HWND s) { SendMessageW(s, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); }, 0, reset},
        {"a responder leaving the sheet open", LeaveOpen, 0, reset},
        {"PSM_PRESSBUTTON OK", [](HWND s) { SendMessageW(s, PSM_PRESSBUTTON, PSBTN_OK, 0); }, 1, applied},
        {"Enter", [](HWND s) { PressKey(s, Qt::Key_Return); }, 1, applied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row opens a sheet of its own and needs empty maps and logs. The fixture does this
        // just once for the whole test.
        SetUp();
        const INT_PTR result = RunSheet([&](HWND sheet) {
            ASSERT_EQ(UserSelectTab(sheet, 1), UserAction::Done);
            Clear();
            c.act(sheet);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Notes(), c.notes);
    }
}

TEST_F(SheetPages, APageRefusingToBeLeftKeepsTheSheetOnIt) {
    gDo.refuseLeave = {0};
    const INT_PTR result = RunSheet([](HWND sheet) {
        Clear();
        EXPECT_EQ(UserSelectTab(sheet, 1), UserAction::Refused);
        EXPECT_EQ(CurrentTabText(sheet), u"General");
        EXPECT_EQ(SendMessageW(sheet, PSM_SETCURSEL, 2, 0), FALSE);
        // One question for each of the two attempts, and nothing else: no page was made and no
        // PSN_SETACTIVE was sent.
        EXPECT_EQ(gLog, (std::vector<Event>{Note(0, PSN_KILLACTIVE), Note(0, PSN_KILLACTIVE)}));
        EXPECT_TRUE(gPageWindow.count(1) == 0 && gPageWindow.count(2) == 0) << "a refused page change made a page";

        // A click on the tab itself: the tab shown goes back to the page kept.
        auto* tabs = WidgetOf(sheet)->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        // Changes the tab widget itself, as a mouse click would, and so goes round UserSelectTab.
        // The tab has switched by the time the page refuses, so the sheet has to set it back.
        tabs->setCurrentIndex(1);
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_EQ(CurrentTabText(sheet), u"General");
        Clear();

        EXPECT_EQ(UserPressOk(sheet), UserAction::Refused);
        EXPECT_TRUE(IsModalOpen(sheet));
        EXPECT_EQ(gLog, std::vector<Event>{Note(0, PSN_KILLACTIVE)}) << "no PSN_APPLY after a refusal";

        // The refusal is lifted while the sheet is still open. This shows that a refused OK leaves
        // it usable, and it lets the sheet end with 1.
        gDo.refuseLeave.clear();
        Clear();
        EXPECT_EQ(UserPressOk(sheet), UserAction::Done);
        EXPECT_EQ(gLog, (std::vector<Event>{Note(0, PSN_KILLACTIVE), Note(0, PSN_APPLY)}));
    });
    EXPECT_EQ(result, 1);
}

TEST_F(SheetPages, AControlOnAPageNotShownIsHiddenFromAPerson) {
    RunSheet([](HWND sheet) {
        HWND firstPage = ActionTarget(sheet);
        HWND check = GetDlgItem(firstPage, kPageCheck);
        ASSERT_EQ(UserSelectTab(sheet, 1), UserAction::Done);
        EXPECT_FALSE(IsWindowVisible(firstPage)) << "the page left is still visible";
        Clear();
        // The check box was not hidden itself; its page was. The action has to consider whether
        // the control can be seen at all and not just its own flag.
        EXPECT_EQ(UserClick(check), UserAction::Hidden);
        EXPECT_TRUE(gLog.empty());
        EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        UserPressCancel(sheet);
    });
}

TEST_F(SheetPages, TheCallbackSeesTheFrameTemplateAndMayTakeTheHelpButtonAway) {
    struct Case {
        const char* name;
        bool clear;
    } cases[] = {{"kept", false}, {"taken away", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        gDo.clearHelpButton = c.clear;
        RunSheet([&](HWND sheet) {
            // Looks at both the style word and the Qt window flag, since the one could follow the
            // changed template while the other still showed the button.
            EXPECT_EQ((static_cast<DWORD>(GetWindowLongW(sheet, GWL_STYLE)) & DS_CONTEXTHELP) != 0, !c.clear);
            EXPECT_EQ(WidgetOf(sheet)->windowFlags().testFlag(Qt::WindowContextHelpButtonHint), !c.clear);
            UserPressCancel(sheet);
        });
        EXPECT_EQ(gSheetSeen.precreateWindow, nullptr);
        EXPECT_EQ(gSheetSeen.firstWords, (std::vector<WORD>{1, 0xFFFF}));
        // Holds in both rows, because the callback noted the style before it took the bit away.
        EXPECT_NE(gSheetSeen.precreateStyle & DS_CONTEXTHELP, 0u);
        EXPECT_EQ(gSheetSeen.calls, 2);
    }
}

TEST_F(SheetPages, AMissingPageTemplateShowsNothing) {
    struct Case {
        const char* name;
        std::vector<int> templates;
    } cases[] = {
        {"a later page missing", {kPageGeneral, 4711}},
        {"the start page missing", {4711, kPageGeneral}},
        {"no pages", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // All templates are looked up before anything is shown. A missing later page fails the
        // call at once, although pages are otherwise made only when first shown, and page 0 does
        // not even get its WM_INITDIALOG.
        EXPECT_EQ(RunSheet([](HWND) { ADD_FAILURE() << "shown"; }, c.templates), -1);
        EXPECT_EQ(gResponderCalls, 0);
        EXPECT_TRUE(gLog.empty());
    }
}

TEST_F(SheetPages, APageOpensAnEditorDialogAndTheSheetCarriesOn) {
    INT_PTR editorResult = 0;
    std::u16string typed;
    gDo.onPageEditor = [&](HWND page) {
        // Runs inside the page's command handler and blocks there until the editor has ended. The
        // page is given as owner.
        editorResult = DialogBoxParamW(TestModule(), MAKEINTRESOURCEW(kControlsDialog), page, DialogProc, 5);
    };
    std::vector<bool> sheets;  // what the responder was handed, in order
    const INT_PTR result = RunSheet([&](HWND dialog) {
        sheets.push_back(IsPropertySheet(dialog));
        // The one responder serves both modals. It is called for the sheet, and the click on the
        // Edit button calls it again for the editor before that click has returned, so the
        // recorded order is sheet, then dialog.
        if (!IsPropertySheet(dialog)) {
            // The editor, nested inside the sheet's responder.
            EXPECT_EQ(UserType(GetDlgItem(dialog, kName), u"from the editor"), UserAction::Done);
            typed = ItemText(dialog, kName);
            EXPECT_EQ(UserPressOk(dialog), UserAction::Done);
            return;
        }
        EXPECT_EQ(UserClick(GetDlgItem(ActionTarget(dialog), kPageEditor)), UserAction::Done);
        // Reached only after the editor has closed. The sheet must still be open, on the same
        // page, and able to finish with OK.
        EXPECT_TRUE(IsModalOpen(dialog));
        EXPECT_EQ(CurrentTabText(dialog), u"General");
        EXPECT_EQ(UserPressOk(dialog), UserAction::Done);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(editorResult, IDOK);
    EXPECT_EQ(typed, u"from the editor");
    EXPECT_EQ(sheets, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace platform
