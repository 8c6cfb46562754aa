// The dock as a desktop user meets it: its window and where it stands, its
// own settings group, docklet groups it has not seen yet, the platform it
// asks Qt for. The real dock program, driven by its automation script.
#include <QImage>

#include <cstdio>
#include <string>

#include "tests/support/dock_runner.h"

namespace fs = std::filesystem;
using testsupport::DockRun;
using testsupport::ReadFile;

namespace {

// Adds nothing to its base: it only gives these tests their suite name. The scratch directory dir_
// and the RunDock and RunDockWith calls are inherited.
class DesktopDock : public testsupport::DockProgramTest {};

// A field keeps -1 when the output held no number for it, so a missing line leaves all five at -1.
struct Place {
    int x = -1, y = -1, w = -1, h = -1, onTop = -1;
};

// "dock: x=.. y=.. w=.. h=.. stay-on-top=.."
Place PlaceOf(const DockRun& run) {
    Place p;
    // sscanf stops at the first mismatch, so the fields after it stay -1 and no error is raised
    // here. Callers have to notice that themselves.
    std::sscanf(run.Starting("dock: ").c_str(), "dock: x=%d y=%d w=%d h=%d stay-on-top=%d", &p.x, &p.y, &p.w,
                &p.h, &p.onTop);
    return p;
}

// Writes the byte order mark FF FE, then each character as its own byte and a zero byte: "[M"
// becomes FF FE 5B 00 4D 00. This holds for ASCII input only.
std::string Utf16Le(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    // The braces build a string of exactly two characters. Appending a C string instead would stop
    // at the zero and lose it.
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

}  // namespace

TEST_F(DesktopDock, ThePlaceAndStayOnTopSurviveARestartAndOtherGroupsStayByteForByte) {
    const fs::path ini = dir_ / "dock.ini";
    // Irregular spacing, a comment line and a blank last line: details that reading the group and
    // writing it out again would easily change.
    const std::string other = "[Other]\r\n  Odd =  spacing \r\n;not a comment\r\n\r\n";
    // Binary mode keeps each \r\n as written. The temporary stream closes at the end of the
    // statement, so the file is complete before the dock starts.
    std::ofstream(ini, std::ios::binary) << other;

    DockRun first = RunDock("--ini '" + ini.string() + "'",
                            "print dock\ndrag-dock 40 -30\ndockmenu stay-on-top 1\nprint dock\nquit\n");
    ASSERT_EQ(first.exitCode, 0) << first.Text();
    // The sums below need the place from before the drag, although the script prints the dock
    // twice.
    const Place before = PlaceOf(first);
    const std::string moved = "x=" + std::to_string(before.x + 40) + " y=" + std::to_string(before.y - 30);
    EXPECT_TRUE(first.Has("drag-dock: " + moved)) << first.Text();
    EXPECT_TRUE(first.Has("dockmenu: stay-on-top 1")) << first.Text();
    const std::string text = ReadFile(ini);
    // rfind with position 0 can match only at the very start, so this says that the file still
    // begins with the other group, byte for byte.
    EXPECT_EQ(text.rfind(other, 0), 0u) << text;
    EXPECT_NE(text.find("[Dock]\r\nX=" + std::to_string(before.x + 40) + "\r\nY=" + std::to_string(before.y - 30) +
                        "\r\nStayOnTop=1"),
              std::string::npos)
        << text;

    // Ends without saving, so this run only reads what the first one stored. The whole line is
    // compared, which covers the size as well.
    DockRun second = RunDock("--ini '" + ini.string() + "'", "print dock\nquit-nosave\n");
    EXPECT_EQ(second.exitCode, 0) << second.Text();
    EXPECT_EQ(second.Starting("dock: "), "dock: " + moved + " w=" + std::to_string(before.w) +
                                             " h=" + std::to_string(before.h) + " stay-on-top=1")
        << second.Text();
}

TEST_F(DesktopDock, APlaceTheUserCouldNotReachIsNotTaken) {
    const fs::path ini = dir_ / "dock.ini";
    // No ini exists yet, so this is the default place that the refused rows must fall back to.
    const Place start = PlaceOf(RunDock("--ini '" + ini.string() + "'", "print dock\nquit-nosave\n"));
    // Without this, output that could not be parsed would give -1 here and in the rows, and the
    // refused rows would pass by comparing -1 with -1.
    ASSERT_GE(start.x, 0);
    // A row marked as taken is checked against the fixed place 100, 50, so its group has to hold
    // those numbers.
    struct Row {
        const char* what;
        const char* group;
        bool taken;
    } rows[] = {
        {"on the screen", "X=100\nY=50\n", true},
        {"off every screen", "X=5000\nY=5000\n", false},
        // The offscreen screen starts at 0, 0; the dock is 160 wide.
        {"ten pixels left on the screen, too few to grab", "X=-150\nY=50\n", false},
        {"not a number", "X=left\nY=50\n", false},
        {"only one of the two", "X=100\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Opening the stream truncates the file, so no row sees the group of the one before.
        std::ofstream(ini) << "[Dock]\n" << row.group;
        const Place p = PlaceOf(RunDock("--ini '" + ini.string() + "'", "print dock\nquit-nosave\n"));
        if (row.taken) {
            EXPECT_EQ(p.x, 100);
            EXPECT_EQ(p.y, 50);
        } else {
            EXPECT_EQ(p.x, start.x);
            EXPECT_EQ(p.y, start.y);
        }
    }
}

TEST_F(DesktopDock, AGroupTheFileDoesNotHoldStartsAsANewDocklet) {
    const fs::path ini = dir_ / "dock.ini";
    // A loaded group shows its own profile's title once its update ends; a
    // new docklet the built-in profile's.
    const std::string mine = "Title=Mine\nProfiles=1\nCurrentProfile=0\nA0-ProfileType=1\n"
                             "A0-ProfileTitle=My Feed\nA0-RssFeed=http://127.0.0.1:9/feed\n";
    // The number of labels also sets how many instances the script addresses, so it must equal the
    // number of docklets the row starts.
    struct Row {
        const char* what;
        std::string file;  // empty: no file
        std::string groups;
        std::vector<std::string> labels;  // of instances 1, 2
    } rows[] = {
        {"no file at all", "", "", {"label: Quillby Daily Strip"}},
        {"a file with another group", "[Mine]\n" + mine, "--group Mine --group Fresh",
         {"label: My Feed", "label: Quillby Daily Strip"}},
        {"a header in other case, among blanks", "[Dock]\nX=1\n\n [ mINE ] \n" + mine, "--group Mine",
         {"label: My Feed"}},
        {"a UTF-16 file", Utf16Le("[Mine]\r\n" + mine), "--group Mine --group Fresh",
         {"label: My Feed", "label: Quillby Daily Strip"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A row without a file would otherwise find the one an earlier row left. Removing a file
        // that does not exist is no error.
        fs::remove(ini);
        // Binary mode matters most for the UTF-16 row, where one inserted byte would shift all the
        // pairs after it.
        if (!row.file.empty()) std::ofstream(ini, std::ios::binary) << row.file;
        std::string script;
        // Instances count from 1. Each waits until idle before printing, because a loaded group
        // shows its title only after its update.
        for (std::size_t i = 1; i <= row.labels.size(); ++i)
            script += "[" + std::to_string(i) + "] wait-idle 60\n[" + std::to_string(i) + "] print label\n";
        DockRun run = RunDock("--ini '" + ini.string() + "' " + row.groups, script + "quit-nosave\n");
        EXPECT_EQ(run.exitCode, 0) << run.Text();
        std::vector<std::string> labels;
        for (const auto& l : run.lines)
            if (l.rfind("label: ", 0) == 0) labels.push_back(l);
        // Comparing whole lists also catches a missing label, an extra one or a swapped order.
        EXPECT_EQ(labels, row.labels) << run.Text();
    }
}

TEST_F(DesktopDock, TheDocksOwnGroupIsNoDockletsGroup) {
    // The inner quotes carry the blanks through the shell, so the name differs from "Dock" in both
    // case and spacing and must still be refused.
    DockRun run = RunDock("--group ' dock '", "info\nquit-nosave\n");
    EXPECT_EQ(run.exitCode, 2) << run.Text();
    // No output at all means that the script's info command never ran.
    EXPECT_TRUE(run.lines.empty()) << run.Text();
    EXPECT_NE(run.errors.find("dock's own settings"), std::string::npos) << run.errors;
}

TEST_F(DesktopDock, TheDockSnapshotIsTheTranslucentPanelWithItsIcons) {
    const fs::path png = dir_ / "dock.png";
    DockRun run = RunDock("--new", "print dock\nsnapshot dock " + png.string() + "\nquit-nosave\n");
    ASSERT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_TRUE(run.Has("snapshot: dock " + png.string())) << run.Text();
    const Place p = PlaceOf(run);
    const QImage shot(QString::fromStdString(png.string()));
    // An image that failed to load has size 0 by 0, so this stops the test before pixels are read
    // from it.
    ASSERT_EQ(shot.size(), QSize(p.w, p.h));
    EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0) << "the rounded corner shows the desktop";
    // Half way down the left edge, clear of the rounded corners.
    const int panel = qAlpha(shot.pixel(3, p.h / 2));
    EXPECT_GT(panel, 0);
    EXPECT_LT(panel, 255) << "the panel is translucent";
    EXPECT_EQ(qAlpha(shot.pixel(p.w / 2, 8 + 64)), 255) << "the icon is drawn over it";
}

TEST_F(DesktopDock, UnderWaylandTheDockAsksForXWaylandUnlessTheUserChose) {
    // A Wayland session, where Qt on its own tries Wayland first. Neither
    // display exists: asking for X11 shows as Qt failing to reach that one
    // without ever trying Wayland.
    const std::string wayland =
        "env -u QT_QPA_PLATFORM -u XDG_CURRENT_DESKTOP -u XDG_SESSION_DESKTOP XDG_SESSION_TYPE=wayland "
        "WAYLAND_DISPLAY=zd-no-wayland DISPLAY=:zd-no-x11";
    struct Row {
        const char* what;
        std::string env, args;
        bool asksForX11;
    } rows[] = {
        {"Wayland with an X display", wayland, "--new", true},
        {"the user's own platform", wayland + " QT_QPA_PLATFORM=offscreen", "--new", false},
        {"--offscreen", wayland, "--offscreen --new", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DockRun run = RunDockWith(row.env, row.args, "info\nquit-nosave\n");
        if (row.asksForX11) {
            EXPECT_NE(run.exitCode, 0) << run.Text();
            EXPECT_NE(run.errors.find(":zd-no-x11"), std::string::npos) << run.errors;
            // The made-up Wayland display has "wayland" in its name too, so an error quoting just
            // that name would also be caught.
            EXPECT_EQ(run.errors.find("wayland"), std::string::npos) << run.errors;
        } else {
            // Neither display exists, so a run that gets as far as answering info must have used
            // the offscreen platform.
            EXPECT_EQ(run.exitCode, 0) << run.errors;
            EXPECT_TRUE(run.Has("name: Zandelle Docklet")) << run.Text();
        }
    }
}
