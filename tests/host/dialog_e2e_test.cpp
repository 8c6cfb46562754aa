// The dock's "dlg" actions driving the docklet's About box and settings
// sheet in the real dock program, on the offscreen platform.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/dock_runner.h"

namespace fs = std::filesystem;
using testsupport::DockRun;

namespace {

// Starts the search over from the beginning after each replacement until from is no longer found,
// so the call ends only when from is not empty and to does not contain it. The path placeholders
// keep to that: with /tmp/t for @DIR@, "@DIR@/sheet.png" becomes "/tmp/t/sheet.png".
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
    return s;
}

class DialogActions : public testsupport::DockProgramTest {
protected:
    // A fresh docklet with its own INI file; a dialog left open would hang
    // the dock, so it is given a minute at most.
    DockRun RunDock(const std::string& script) {
        // The rows of a test share one folder, so a file saved by the row before would otherwise
        // still be there and could satisfy this row's INI checks. Removing a file that does not
        // exist is no error.
        fs::remove(ini());
        return DockProgramTest::RunDock("--new --ini '" + ini().string() + "'", script, 60);
    }

    fs::path ini() const { return dir_ / "dock.ini"; }
};

}  // namespace

// The dlg lines stand before the command that opens the modal: they are queued, and about or
// configure uses them up while its modal is open, then prints its "done" line. An action placed
// after that command would come too late for it.
TEST_F(DialogActions, ScriptsDriveTheAboutBoxAndTheSettingsSheet) {
    const std::string about = "About Zandelle Docklet v0.1a";
    const std::string sheet = "Configure Zandelle Docklet";
    struct Row {
        const char* what;
        std::string script;  // @DIR@ stands for the test's folder
        // May hold @DIR@ and @INI@, which are filled in before the comparison; the script itself
        // has only @DIR@ filled in.
        std::vector<std::string> expected;  // in this order, among the output
        // The exact number of errors, which also settles the exit code. In the last row the check
        // value 2, the unknown action and the click without a control make 3, while the valid "dlg
        // ok" behind them is still queued and closes the About box.
        int errors;
        // Compared as whole lines; an empty list leaves the file unchecked. DockletData shows
        // whether checkbox 1087 was kept: 5 after it is checked and OK is pressed, 4 when the
        // sheet is cancelled with the box checked.
        std::vector<std::string> iniLines;  // lines the saved INI file must hold
    } rows[] = {
        {"the About box survives Escape and its close box; only OK ends it",
         "dlg escape\ndlg close\ndlg print\ndlg ok\nabout\n",
         {"dlg: escape", "dlg: ok", "dialog: " + about,
          "ctrl 1 defbutton enabled=1 checked=0 visible=1 text=OK",
          "ctrl 1001 static enabled=1 checked=0 visible=1 text=Zandelle Docklet for Objectdock",
          "ctrl 1002 picture enabled=1 checked=0 visible=1 text=", "about: done"},
         0, {}},
        {"typing and a check on the General page are applied by OK, saved, and shown the next time",
         "dlg print\ndlg text 1003 My  daily strips\ndlg check 1087 1\ndlg ok\nconfigure\nsave\n"
         "dlg print\ndlg cancel\nconfigure\n",
         {"sheet: " + sheet + " | page: General",
          "ctrl 1003 edit enabled=1 checked=0 visible=1 text=Zandelle",
          "ctrl 1076 radio enabled=1 checked=1 visible=1 text=Show comic strip title",
          "ctrl 1087 checkbox enabled=1 checked=0 visible=1 text=Do not show any docklet info",
          "configure: done", "save: @INI@ Docklet1",
          "sheet: " + sheet + " | page: General",
          "ctrl 1076 radio enabled=0 checked=1 visible=1 text=Show comic strip title",
          "ctrl 1087 checkbox enabled=1 checked=1 visible=1 text=Do not show any docklet info",
          "configure: done"},
         0, {"Title=My  daily strips", "DockletData=5"}},
        {"tabs by their shown title and by position; a snapshot of the sheet",
         "dlg tab Icons & Images\ndlg print\ndlg snapshot @DIR@/sheet.png\ndlg tab 4\ndlg print\ndlg ok\n"
         "configure\n",
         {"dlg: tab Icons & Images", "sheet: " + sheet + " | page: Icons & Images",
          "dlg snapshot: @DIR@/sheet.png", "sheet: " + sheet + " | page: RSS Feed Profiles", "configure: done"},
         0, {}},
        {"a modal shown with no action queued is cancelled, and the script goes on",
         "about\ninfo\n",
         {"error: dialog \"" + about + "\" shown with no action left; cancelled", "about: done",
          "name: Zandelle Docklet"},
         1, {}},
        {"a sheet still open when its actions run out is cancelled, and keeps nothing",
         "dlg check 1087 1\nconfigure\nsave\n",
         {"error: dialog \"" + sheet + "\" shown with no action left; cancelled", "configure: done"},
         1, {"Title=Zandelle", "DockletData=4"}},
        {"a failing action is reported and the actions after it still apply",
         "dlg click 4242\ndlg check 1087 1\ndlg ok\nabout\n",
         {"error: dlg click 4242: no such control", "error: dlg check 1087 1: no such control", "about: done"},
         2, {}},
        {"a bad action line fails where it is read and is never queued",
         "dlg check 1087 2\ndlg frobnicate\ndlg click\ndlg ok\nabout\n",
         {"about: done"},
         3, {}},
    };
    // Each row starts a dock process of its own, so no queued action or open dialog carries over
    // to the next; only the test's folder is shared.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DockRun run = RunDock(Replace(row.script, "@DIR@", dir_.string()));
        std::vector<std::string> expected;
        for (const std::string& e : row.expected)
            expected.push_back(Replace(Replace(e, "@DIR@", dir_.string()), "@INI@", ini().string()));
        // An empty answer means that all expected lines were found in their order. Other lines may
        // stand between them, so a row lists only what it cares about.
        EXPECT_EQ(run.MissingInOrder(expected), "") << run.Text();
        EXPECT_EQ(run.Errors(), row.errors) << run.Text();
        // The exit code tells only whether there were errors, not how many: the row with 3 errors
        // ends with 1 just as those with one do.
        EXPECT_EQ(run.exitCode, row.errors == 0 ? 0 : 1) << run.Text() << run.errors;
        // Read only after the dock has ended. A file that cannot be opened gives an empty text,
        // which fails just the rows that name INI lines.
        std::ifstream in(ini());
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        // The line breaks on both sides make this a match of the whole line, so "DockletData=5" is
        // not found in "DockletData=55". The break put before the text lets the file's first line
        // match too.
        for (const std::string& line : row.iniLines)
            EXPECT_NE(("\r\n" + text).find("\r\n" + line + "\r\n"), std::string::npos) << line << "\n" << text;
    }
    // Written by the row that takes the snapshot. It outlives the rows after it because RunDock
    // removes only the INI file between runs.
    const QImage shot(QString::fromStdString((dir_ / "sheet.png").string()));
    EXPECT_FALSE(shot.isNull()) << "the snapshot is a readable PNG";
    // A null image has width and height 0, so this fails for it as well.
    EXPECT_GT(shot.width(), shot.height());
}

// Both profile editors open centred on the settings sheet they belong to,
// not at the screen's corner: the page they are centred on has its place
// on the screen, inside the sheet.
TEST_F(DialogActions, TheProfileEditorsOpenCentredOnTheSheet) {
    // Both buttons are on the RSS Feed Profiles page; 1015 opens the RSS profile editor and 1021
    // the GoComics one.
    for (const char* button : {"1015", "1021"}) {
        SCOPED_TRACE(std::string("the editor of button ") + button);
        // The first "where" is answered by the sheet, the second by the editor that the click has
        // opened over it. The two cancels then close them from the top down, the editor first;
        // with one cancel fewer the sheet would be left without an action and be reported as an
        // error.
        const DockRun run = RunDock(std::string("dlg tab RSS Feed Profiles\ndlg where\ndlg click ") + button +
                                    "\ndlg where\ndlg cancel\ndlg cancel\nconfigure\nquit-nosave\n");
        EXPECT_EQ(run.exitCode, 0) << run.Text();
        struct Frame {
            int x = 0, y = 0, w = 0, h = 0;
        };
        std::vector<Frame> frames;
        for (const std::string& l : run.lines) {
            Frame f;
            // sscanf returns the number of values it converted, so 4 picks out complete "dlg
            // where" answers and passes over all other output.
            if (std::sscanf(l.c_str(), "dlg where: x=%d y=%d w=%d h=%d", &f.x, &f.y, &f.w, &f.h) == 4)
                frames.push_back(f);
        }
        // Must stop the test when it fails, since both frames are read by index right below. Their
        // order is that of the script: sheet, then editor.
        ASSERT_EQ(frames.size(), 2u) << run.Text();
        const Frame& sheet = frames[0];
        const Frame& editor = frames[1];
        // Keeps the centring checks meaningful: with the sheet itself in the corner, an editor
        // placed there too could pass them.
        EXPECT_GT(sheet.x, 0) << "the sheet is centred on the screen\n" << run.Text();
        // The page fills the sheet's width but for equal margins; above it
        // are the tabs, below it OK and Cancel.
        EXPECT_NEAR(editor.x + editor.w / 2, sheet.x + sheet.w / 2, 2) << run.Text();
        // The tolerance is wider than the 2 pixels across, because the tabs and the button row
        // need not be equally high and so shift the page's middle away from the sheet's.
        EXPECT_NEAR(editor.y + editor.h / 2, sheet.y + sheet.h / 2, 40) << run.Text();
    }
}

// The keyboard as a person uses it, through "dlg key": each key goes to the
// control with the focus, and "dlg focus" says where that is.
TEST_F(DialogActions, KeysMoveTheFocusCheckRadiosSwitchPagesAndReplaceATitle) {
    const std::string sheet = "Configure Zandelle Docklet";
    struct Row {
        const char* what;
        std::string script;
        std::vector<std::string> expected;  // in this order, among the output
        // In the last row two key lines fail as they are read ("error: dlg: key: ..."), and "dlg
        // items 1015" fails when it is applied, because that button is on another page than the
        // one the sheet opens with. That makes 3.
        int errors;
        // In the first row the radios are printed in the order 1075, 1093, 1076. From 1076, Up
        // goes to 1093, Up to 1075 and Down back to 1093, which stays checked and is saved as
        // DockletData=16.
        std::vector<std::string> iniLines;
    } rows[] = {
        {"the label's text is selected as the sheet opens; radio groups are one stop each; arrows check as they "
         "move; OK stores what was typed and chosen",
         "dlg focus\ndlg key Shift+M, y\ndlg key Tab\ndlg focus\ndlg key Tab\ndlg focus\ndlg key Tab\ndlg focus\n"
         "dlg key Shift+Tab, Shift+Tab\ndlg focus\ndlg key Up, Up, Down\ndlg focus\ndlg print\ndlg ok\n"
         "configure\nsave\n",
         {"focus: 1003 edit", "dlg key: Tab", "focus: 1076 radio", "focus: 1087 checkbox", "focus: 1091 radio",
          "dlg key: Shift+Tab, Shift+Tab", "focus: 1076 radio", "dlg key: Up, Up, Down", "focus: 1093 radio",
          "ctrl 1075 radio enabled=1 checked=0 visible=1 text=Show docklet label",
          "ctrl 1093 radio enabled=1 checked=1 visible=1 text=Show profile title",
          "ctrl 1076 radio enabled=1 checked=0 visible=1 text=Show comic strip title", "configure: done"},
         0, {"DockletData=16", "Title=My"}},
        {"Ctrl+Tab from the font drop-down goes to the next page, Ctrl+PgUp back; Tab reaches the frame",
         "dlg tab Docklet Font\ndlg focus\ndlg key Ctrl+Tab\ndlg print\ndlg focus\ndlg key Ctrl+PgUp\ndlg focus\n"
         "dlg key Shift+Tab\ndlg focus\ndlg key Shift+Tab\ndlg focus\ndlg cancel\nconfigure\n",
         {"focus: 1020 dropdown", "dlg key: Ctrl+Tab", "sheet: " + sheet + " | page: Strip Font",
          "focus: 1062 dropdown", "focus: 1020 dropdown", "focus: 12320 tab", "focus: 2 button", "configure: done"},
         0, {}},
        {"typing into a new RSS profile's title replaces it, and the list shows the new profile",
         "dlg tab RSS Feed Profiles\ndlg click 1015\ndlg focus\ndlg key Shift+M, y, Space, f, e, e, d\ndlg print\n"
         "dlg ok\ndlg items 1010\ndlg ok\nconfigure\n",
         {"focus: 1011 edit", "dialog: RSS Feed Profile Settings",
          "ctrl 1011 edit enabled=1 checked=0 visible=1 text=My feed", "item: 1 My feed", "items: 2",
          "configure: done"},
         0, {}},
        {"a drop-down's entries; a key text that does not parse fails where it is read",
         "dlg key Ctrl+Frobnicate\ndlg key\ndlg items 1015\ndlg tab Icons & Images\ndlg items 1082\ndlg cancel\n"
         "configure\n",
         {"error: dlg: key: not a key sequence: Ctrl+Frobnicate", "error: dlg: key: expected keys",
          "error: dlg items 1015: no such control", "item: 0 Left-top corner", "configure: done"},
         3, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const DockRun run = RunDock(row.script);
        EXPECT_EQ(run.MissingInOrder(row.expected), "") << run.Text();
        EXPECT_EQ(run.Errors(), row.errors) << run.Text();
        EXPECT_EQ(run.exitCode, row.errors == 0 ? 0 : 1) << run.Text() << run.errors;
        std::ifstream in(ini());
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        // Whole lines again, which is what proves the replacement: had the typed text been added
        // to the selected label instead, the file would hold "Title=ZandelleMy" and "Title=My"
        // would not match.
        for (const std::string& line : row.iniLines)
            EXPECT_NE(("\r\n" + text).find("\r\n" + line + "\r\n"), std::string::npos) << line << "\n" << text;
    }
}

// The font drop-downs list the families a person can pick, as Windows lists
// them: no foundry tags in brackets, no fontconfig aliases, each once; and a
// new docklet's own face, Tahoma, is there and chosen.
TEST_F(DialogActions, TheFontListHoldsRealFamiliesOnly) {
    // The tab comes first because controls of a page that is not shown are not found. The list and
    // the print must both come before the cancel that closes the sheet.
    const DockRun run = RunDock("dlg tab Docklet Font\ndlg items 1020\ndlg print\ndlg cancel\nconfigure\nquit-nosave\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    std::vector<std::string> items;
    for (const std::string& l : run.lines) {
        // Position 6 is just behind "item: ", where the entry's number starts, so this finds the
        // blank after the number. In "item: 12 Tahoma" it is at 8 and the name starts at 9; blanks
        // within a family name are kept. A line shorter than that gives npos.
        std::size_t blank = l.find(' ', 6);
        // The closing count, "items: 2", does not pass the prefix test, as it has an "s" where the
        // colon would be.
        if (l.rfind("item: ", 0) == 0 && blank != std::string::npos) items.push_back(l.substr(blank + 1));
    }
    // With an empty list the loop below would check nothing and pass.
    ASSERT_FALSE(items.empty()) << run.Text();
    for (const std::string& item : items) {
        EXPECT_EQ(item.find('['), std::string::npos) << item;
        // Compares whole names, so a real family such as "DejaVu Sans" is not taken for the alias
        // "Sans".
        for (const char* alias : {"Sans Serif", "Serif", "Monospace", "Sans", "sans-serif"})
            EXPECT_NE(item, alias) << "an alias of fontconfig's";
        // The count includes the item itself, so 1 means there is no second entry of that name.
        EXPECT_EQ(std::count(items.begin(), items.end(), item), 1) << item;
    }
    EXPECT_NE(std::find(items.begin(), items.end(), "Tahoma"), items.end()) << run.Text();
    // Being in the list is not yet being chosen; the drop-down's own text shows the current
    // choice.
    EXPECT_EQ(run.MissingInOrder({"ctrl 1020 dropdown enabled=1 checked=0 visible=1 text=Tahoma"}), "") << run.Text();
}
