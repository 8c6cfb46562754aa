// The real dock program, driven by its automation script on the offscreen
// platform.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/support/dock_runner.h"

namespace fs = std::filesystem;
using testsupport::DockRun;

namespace {

// Adds nothing to the shared fixture; it gives the tests below a suite name of their own.
class Dock : public testsupport::DockProgramTest {};

}  // namespace

TEST_F(Dock, InformationAndExportOfANewDocklet) {
    DockRun run = RunDock("--new", "info\nexport 0\nexport 1\nquit-nosave\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_TRUE(run.Has("name: Zandelle Docklet")) << run.Text();
    EXPECT_TRUE(run.Has("version: 100")) << run.Text();
    EXPECT_TRUE(run.Has("notes: A RSS Feed based Zandelle Docklet ObjectDock")) << run.Text();
    bool exported = false;
    // Only the start of the path is fixed here, so the line is matched by its prefix and the rest
    // is left open. Once a line has matched, the flag stays set.
    for (const auto& l : run.lines) exported = exported || l.rfind("export 0: TRUE ./docklets/zandelle/", 0) == 0;
    EXPECT_TRUE(exported) << run.Text();
    EXPECT_TRUE(run.Has("export 1: FALSE")) << run.Text();
    EXPECT_TRUE(run.Has("quit-nosave: done")) << run.Text();
}

TEST_F(Dock, EveryCommandAnswersWithOneLine) {
    // Every command parses and answers; the two modals take one action each.
    const std::string script =
        "# a comment\n"
        "[2] click\n"
        "dblclick\n"
        "hold\n"
        "rightclick dismiss\n"
        "rightclick 5\n"
        "dlg cancel\n"
        "configure\n"
        "dlg ok\n"
        "about\n"
        "timer 123239\n"
        "timer 1\n"
        "answer ok\n"
        "file-dialog /tmp/some file.ini\n"
        "sleep 5\n"
        "wait-idle 60\n"
        "print label\n"
        "print clipboard\n"
        "print memory\n"
        "rightclick-strip dismiss\n"
        "quit-nosave\n";
    // Two groups give two docklets, so that "[2] click" has an instance to go to. With a single
    // docklet, a number beyond it is an error, as the failing commands below show.
    DockRun run = RunDock("--new --group A --group B", script);
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    // Checks that each answer is there, not in which order they come.
    for (const char* line : {"click: FALSE", "dblclick: FALSE", "hold: FALSE", "rightclick: TRUE",
                             "configure: done", "about: done", "timer: 123239", "timer: 1", "answer: ok",
                             "file-dialog: /tmp/some file.ini", "sleep: 5", "wait-idle: idle", "label: Quillby Daily Strip",
                             "clipboard: empty", "rightclick-strip: FALSE", "quit-nosave: done"})
        EXPECT_TRUE(run.Has(line)) << line << "\n" << run.Text();
    // The amount differs from run to run, so only its form is checked: a whole number that does
    // not begin with 0. "memory: rss=0" would fail, and so would anything after the digits.
    EXPECT_TRUE(std::regex_match(run.Starting("memory: "), std::regex("memory: rss=[1-9][0-9]*"))) << run.Text();
}

TEST_F(Dock, FailingCommandsPrintAnErrorAndTheExitCodeSaysSo) {
    struct Row {
        const char* what;
        const char* script;
    } rows[] = {
        {"an unknown command", "frobnicate\n"},
        {"an instance that does not exist", "[3] click\n"},
        {"a bad number", "export x\n"},
        {"a bad answer", "answer maybe\n"},
        {"a drag of the dock without both distances", "drag-dock 10\n"},
        {"a dock menu entry that does not exist", "dockmenu stay-on-top 2\n"},
        {"keys that are no keys", "strip-key Ctrl+Frobnicate\n"},
        {"a wheel turned by no number", "wheel-strip down\n"},
        {"keys for a strip window that is not open", "strip-key Escape\n"},
    };
    // Each bad command is put first in a script of its own, so its error cannot be covered by
    // another row's, and the info after it shows that the dock went on.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DockRun run = RunDock("--new", std::string(row.script) + "info\nquit-nosave\n");
        EXPECT_NE(run.exitCode, 0) << run.Text();
        bool error = false;
        // Any error line will do; the wording is not fixed here.
        for (const auto& l : run.lines) error = error || l.rfind("error: ", 0) == 0;
        EXPECT_TRUE(error) << run.Text();
        EXPECT_TRUE(run.Has("name: Zandelle Docklet")) << "the script goes on after an error\n" << run.Text();
    }
}

TEST_F(Dock, TraceShowsHostFunctionCalls) {
    DockRun run = RunDock("--new --trace", "export 0\nquit-nosave\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_TRUE(run.Has("DockletGetRelativeFolder \"./docklets/zandelle/\"")) << run.Text();
}

TEST_F(Dock, SaveWithoutIniFolderCreatesIt) {
    // Neither "deep" nor "er" exists yet, so the save has to create two levels of folders, not
    // just the last one.
    const std::string ini = (dir_ / "deep" / "er" / "dock.ini").string();
    DockRun run = RunDock("--new --ini '" + ini + "'", "save\nquit-nosave\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    // A save without arguments goes to the file given by --ini, and a new docklet started without
    // --group is saved as Docklet1.
    EXPECT_TRUE(run.Has("save: " + ini + " Docklet1")) << run.Text();
    EXPECT_TRUE(fs::is_directory(dir_ / "deep" / "er"));
}

TEST_F(Dock, SaveCopiesTheDecodedSettingsIntoAnotherGroup) {
    const fs::path ini = dir_ / "dock.ini";
    // The stream is a temporary, destroyed at the end of this statement; that flushes and closes
    // the file before the dock is started to read it.
    std::ofstream(ini) << "[G]\nTitle=My strips\nDFontAlpha=300\nDBackgroundFrame=2\nProfiles=2\n"
                          "CurrentProfile=1\nA0-ProfileType=2\nA0-Days=4\nA1-ProfileTitle=Feed\n";
    const fs::path out = dir_ / "out.ini";
    // Reads group G of one file and saves as G2 into another, so what is found in out.ini was
    // written by this run and not left over from the input.
    DockRun run = RunDock("--ini '" + ini.string() + "' --group G",
                          "save " + out.string() + " G2\nquit-nosave\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    std::ifstream in(out);
    std::vector<std::string> keys;
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream lines(text);
    // Group headers have no "=" and are skipped. The carriage return that getline leaves at a
    // line's end falls into the value, so the keys are clean of it.
    for (std::string line; std::getline(lines, line);)
        if (line.find('=') != std::string::npos) keys.push_back(line.substr(0, line.find('=')));
    ASSERT_GE(keys.size(), 47u) << text;
    EXPECT_EQ(keys.front(), "Title");
    // The docklet's own settings take indexes 0 to 46, from Title to CurrentProfile; the profiles'
    // keys, prefixed with their number, start at 47.
    EXPECT_EQ(keys[46], "CurrentProfile");
    EXPECT_EQ(keys[47], "A0-ProfileType");
    // The last key is the second profile's, so this save puts no other group's keys behind the
    // docklet's.
    EXPECT_EQ(keys.back(), "A1-IconMenu");
    // The values show that settings are decoded and written anew, not copied as text:
    // DFontAlpha=300 keeps its low eight bits, 300 - 256 = 44, and DBackgroundFrame=2 comes out as
    // 0. Keys the input lacks are filled with defaults, such as DFontSize, the first profile's
    // title and the second one's type.
    for (const char* line : {"[G2]", "Title=My strips", "DFontAlpha=44", "DBackgroundFrame=0", "DFontSize=16",
                             "Profiles=2", "CurrentProfile=1", "A0-ProfileType=2", "A0-Days=4",
                             "A0-ProfileTitle=New RSS Feed Profile", "A1-ProfileType=1", "A1-ProfileTitle=Feed"})
        EXPECT_NE(("\r\n" + text).find(std::string("\r\n") + line + "\r\n"), std::string::npos) << line << "\n" << text;
}

TEST_F(Dock, QuitSavesANewDockletIntoTheDefaultFile) {
    // Uses quit, where other tests use quit-nosave: the save on the way out is what is tested.
    // Without --ini it goes to the dock's default file, which lies in the test's own folder.
    DockRun run = RunDock("--new", "quit\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    std::ifstream in(dir_ / "config" / "zandelle-dock" / "dock.ini");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // rfind with position 0 can match only at the very start, so nothing may come before the
    // group's header.
    EXPECT_EQ(text.rfind("[Docklet1]\r\nTitle=Zandelle\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nA0-ProfileTitle=Quillby Daily Strip\r\n"), std::string::npos) << text;
}

TEST_F(Dock, ANewDockletShowsItsIconAndUpdatesAtOnce) {
    // Off the loopback nothing answers: every update fails with the
    // connection's code, and the label names the profile. Nobody asked for
    // the update at start or the timer's: only Update Now shows its box.
    DockRun run = RunDock("--new --trace",
                          "wait-idle 60\nprint label\ntimer 123239\nwait-idle 60\nrightclick 2\nwait-idle 60\n"
                          "quit-nosave\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    bool icon = false;
    // boxes counts message boxes of any kind, failures only the expected one. Both being 1 proves
    // that the single box shown is the one from Update Now; failures alone would let a different,
    // unexpected box go unnoticed.
    int boxes = 0, failures = 0;
    for (const auto& l : run.lines) {
        // The folder the program runs from is not known here, so the path is checked at its ends:
        // it must be absolute and finish with the docklet's icon, closing quote included.
        icon = icon || (l.rfind("DockletSetImageFile \"/", 0) == 0 &&
                        l.find("/docklets/zandelle/icons/background.png\"") != std::string::npos);
        // A true comparison adds 1, a false one 0.
        boxes += l.rfind("messagebox:", 0) == 0;
        failures += l.rfind("messagebox: Zandelle Docklet | Invalid Exception (-2146697212)\\nThe feed's server "
                            "refused the connection: http",
                            0) == 0;
    }
    EXPECT_TRUE(icon) << run.Text();
    EXPECT_EQ(boxes, 1) << run.Text();
    EXPECT_EQ(failures, 1) << "the one from Update Now, in two lines\n" << run.Text();
    EXPECT_TRUE(run.Has("DockletSetLabel \"Retrieving comic strip RSS Feed...\"")) << run.Text();
    EXPECT_TRUE(run.Has("label: Quillby Daily Strip")) << run.Text();
}

TEST_F(Dock, TerminationSavesTheSettings) {
    // No script: the dock runs until SIGTERM, then saves and ends.
    const fs::path ini = dir_ / "dock.ini";
    // Built by hand because RunDock always supplies a script, and this dock must run without one.
    // After 3 seconds timeout sends it SIGTERM, which leaves it that long to start and create its
    // docklet.
    const std::string command = "timeout -s TERM 3 '" ZANDELLE_DOCK "' --offscreen --new --ini '" + ini.string() +
                                "' > /dev/null 2>&1";
    // Returns only when the dock has ended, so the file is complete when read. The status is of no
    // use: timeout answers 124 when the time ran out, however the dock ended. The saved file is
    // the evidence.
    std::system(command.c_str());
    std::ifstream in(ini);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.rfind("[Docklet1]\r\nTitle=Zandelle\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\r\n[Dock]\r\nStayOnTop=0"), std::string::npos) << "the dock's own group too\n" << text;
    // The line break in the search ties it to the start of a line, so a longer key that merely
    // ends in X does not count.
    EXPECT_EQ(text.find("\nX="), std::string::npos) << "a place the dock was never moved from is no place of the user's\n"
                                                    << text;
}

TEST_F(Dock, HelpAndVersion) {
    DockRun help = RunDock("--help", "");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.Text().find("--script FILE"), std::string::npos);
    struct Row {
        const char* args;
        const char* dockletLine;
    } rows[] = {
        // The version comes from the file behind the library's link.
        {"--version", "docklet: Zandelle Docklet 0.1.0.1"},
        {"--docklet /nonexistent/libnothing.so --version", "docklet: not found (/nonexistent/libnothing.so)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        DockRun version = RunDock(row.args, "");
        // A library that cannot be found is still an answer to --version, so the exit code stays
        // 0; starting a docklet from the same path, as in the next test, ends with 1.
        EXPECT_EQ(version.exitCode, 0);
        // Stops here on any other number of lines, as both are read by index below.
        ASSERT_EQ(version.lines.size(), 2u) << version.Text();
        EXPECT_EQ(version.lines[0], "zandelle-dock 0.1.0.1");
        EXPECT_EQ(version.lines[1], row.dockletLine);
    }
}

TEST_F(Dock, MissingDockletLibraryFailsCleanly) {
    DockRun run = RunDock("--new --docklet /nonexistent/libnothing.so", "info\n");
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_FALSE(run.lines.empty());
    // Only the start of the message is fixed, leaving the reason that may follow it open. The
    // check above makes sure there is a first line to read.
    EXPECT_EQ(run.lines[0].rfind("error: cannot load docklet", 0), 0u) << run.Text();
}
