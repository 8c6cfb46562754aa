// The strip window through the real dock program, against a feed and an
// image served on 127.0.0.1.
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/dock_runner.h"
#include "tests/support/http_server.h"

namespace fs = std::filesystem;
using testsupport::DockRun;

namespace {

std::string Png(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(250, 240, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class StripWindowE2E : public testsupport::DockProgramTest {
protected:
    void SetUp() override {
        DockProgramTest::SetUp();
        testsupport::Reply feed;
        feed.headers = {{"Content-Type", "application/rss+xml"}};
        feed.body = "<rss><channel><item><title>Monday</title><link>http://w.example/monday</link>"
                    "<description>&lt;img src=\"" + server_.Url("/strips/mon.png") + "?w=900\"&gt;</description>"
                    "</item></channel></rss>";
        server_.On("/feed", feed);
        testsupport::Reply image;
        image.headers = {{"Content-Type", "image/png"}};
        image.body = Png(300, 100);
        server_.On("/strips/mon.png", image);
        // The default image expression knows no port numbers: this one does.
        std::ofstream(dir_ / "dock.ini") << "[Docklet1]\nProfiles=1\nCurrentProfile=0\nA0-ProfileTitle=Test\n"
                                            "A0-RssFeed=" << server_.Url("/feed") << "\n"
                                            "A0-RegExImageURL=http://[^\"]*\\.png\n";
    }
    DockRun Run(const std::string& script) {
        return RunDock("--no-launch --ini '" + (dir_ / "dock.ini").string() + "'", script);
    }

    testsupport::HttpTestServer server_;
};

}  // namespace

TEST_F(StripWindowE2E, ClickOpensTheFramedStripCentredThenClosesIt) {
    const fs::path strip = dir_ / "strip.png", icon = dir_ / "icon.png";
    const DockRun run = Run("wait-idle 60\n"
                            "print strip-window\n"
                            "click\n"
                            "wait-idle 60\n"
                            "print strip-window\n"
                            "snapshot strip " + strip.string() + "\n"
                            "snapshot icon " + icon.string() + "\n"
                            "press-strip\n"
                            "drag 30 20\n"
                            "print strip-window\n"
                            "click\n"
                            "print strip-window\n"
                            "click\n"
                            "wait-idle 60\n"
                            "quit\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    // 300 x 100 in the default skin's 35-pixel bands, centred on the offscreen screen.
    bool centred = false;
    for (const auto& l : run.lines) centred = centred || (l.rfind("strip-window: visible=1 ", 0) == 0 &&
                                                          l.find(" w=370 h=170 opacity=255") != std::string::npos);
    EXPECT_TRUE(centred) << run.Text();
    EXPECT_TRUE(run.Has("strip-window: none")) << "before the click and after the second one\n" << run.Text();
    EXPECT_TRUE(run.Has("open: http://w.example/monday")) << "a press without a move opens the link\n"
                                                          << run.Text();
    EXPECT_EQ(server_.Hits("/strips/mon.png"), 1) << "the third click reuses the picture";
    ASSERT_EQ(server_.Requests("/strips/mon.png").size(), 1u);
    EXPECT_EQ(server_.Requests("/strips/mon.png")[0].target, "/strips/mon.png");
    for (const auto& entry : fs::directory_iterator(dir_ / "cache" / "ZandelleDocklet"))
        EXPECT_EQ(entry.path().filename(), "kept") << "the download file is gone; only the kept strips stay";

    EXPECT_EQ(QImage(QString::fromStdString(strip.string())).size(), QSize(370, 170));
    EXPECT_EQ(QImage(QString::fromStdString(icon.string())).size(), QSize(256, 256));

    // The drag moved the window by (30, 20) and the position was saved.
    std::ifstream in(dir_ / "dock.ini");
    std::string ini((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(ini.find("PosX=-1"), std::string::npos) << ini;
}

TEST_F(StripWindowE2E, ASecondClickDuringTheDownloadClosesTheWindowForGood) {
    testsupport::Reply stalled;
    stalled.body = std::string(1000, 'x');
    stalled.behaviour = testsupport::Reply::Behaviour::StallAfterHeaders;
    server_.On("/strips/mon.png", stalled);
    const DockRun run = Run("wait-idle 60\n"
                            "click\n"
                            "sleep 100\n"
                            "print strip-window\n"
                            "click\n"
                            "print strip-window\n"
                            "sleep 200\n"
                            "print strip-window\n"
                            "quit-nosave\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    const std::vector<std::string> windows = run.StartingWith("strip-window: ");
    ASSERT_EQ(windows.size(), 3u) << run.Text();
    EXPECT_EQ(windows[0].rfind("strip-window: visible=0 ", 0), 0u) << "hidden while the picture downloads";
    EXPECT_EQ(windows[1], "strip-window: none");
    EXPECT_EQ(windows[2], "strip-window: none") << "never faded in afterwards";
    // Quitting cancelled the stalled download; no box for it.
    for (const auto& l : run.lines) EXPECT_EQ(l.rfind("messagebox:", 0), std::string::npos) << l;
}

TEST_F(StripWindowE2E, ATimerDuringAnUpdateStartsNoSecondOne) {
    testsupport::Reply stalled;
    stalled.body = std::string(1000, 'x');  // announced, never sent
    stalled.behaviour = testsupport::Reply::Behaviour::StallAfterHeaders;
    server_.On("/feed", stalled);
    const DockRun run = Run("sleep 200\ntimer 123239\nsleep 200\nprint label\nquit-nosave\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_EQ(server_.Hits("/feed"), 1);
    EXPECT_TRUE(run.Has("label: Retrieving comic strip RSS Feed...")) << run.Text();
}

TEST_F(StripWindowE2E, AProfileAddedInTheSettingsSheetUpdatesAndShowsItsStrip) {
    // A docklet without profiles; the one added in the sheet becomes current
    // and OK updates the list from it.
    std::ofstream(dir_ / "dock.ini") << "[Docklet1]\nProfiles=0\nCurrentProfile=-1\n";
    const DockRun run = Run("wait-idle 60\n"
                            "dlg tab RSS Feed Profiles\n"
                            "dlg click 1015\n"
                            "dlg text 1011 Loopback comics\n"
                            "dlg text 1005 " + server_.Url("/feed") + "\n"
                            "dlg text 1013 http://[^\"]*\\.png\n"
                            "dlg ok\n"
                            "dlg print\n"
                            "dlg ok\n"
                            "configure\n"
                            "wait-idle 60\n"
                            "rightclick dismiss\n"
                            "click\n"
                            "wait-idle 60\n"
                            "print strip-window\n"
                            "quit\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_TRUE(run.Has("ctrl 1010 list enabled=1 checked=0 visible=1 text=Loopback comics")) << run.Text();
    EXPECT_TRUE(run.Has("menu: 1000 checked Loopback comics")) << "the new profile is current\n" << run.Text();
    bool shown = false;
    for (const auto& l : run.lines)
        shown = shown || (l.rfind("strip-window: visible=1 ", 0) == 0 && l.find(" opacity=255") != std::string::npos);
    EXPECT_TRUE(shown) << run.Text();
    EXPECT_EQ(server_.Hits("/feed"), 1) << "one update, started by OK in the sheet";
    EXPECT_EQ(server_.Hits("/strips/mon.png"), 1);
    std::ifstream ini(dir_ / "dock.ini");
    const std::string saved((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("A0-RssFeed=" + server_.Url("/feed")), std::string::npos) << saved;
}

TEST_F(StripWindowE2E, APressThatDragsTheDockIsNoClickButAShakyOneIs) {
    const DockRun run = Run("wait-idle 60\n"
                            "drag-dock 40 0\n"
                            "wait-idle 60\n"
                            "print strip-window\n"
                     // Within the drag distance: the docklet's click.
                            "drag-dock 3 0\n"
                            "wait-idle 60\n"
                            "print strip-window\n"
                            "quit-nosave\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    const std::vector<std::string> windows = run.StartingWith("strip-window: ");
    ASSERT_EQ(windows.size(), 2u) << run.Text();
    EXPECT_EQ(windows[0], "strip-window: none");
    EXPECT_EQ(windows[1].rfind("strip-window: visible=1 ", 0), 0u) << run.Text();
}

// Up and to the left is as far as down and to the right; a window dragged
// off the screen comes back onto it at the next opening, and so does one
// whose saved place lies on no screen. The offscreen screen is 800 x 800;
// a small picture (each fade costs little, also under the thread checker)
// without captions (which would widen its frame) makes a framed strip of
// 100 x 90.
TEST_F(StripWindowE2E, DragsUpAndLeftAndPlacesOffTheScreenOpenOnIt) {
    testsupport::Reply image;
    image.headers = {{"Content-Type", "image/png"}};
    image.body = Png(30, 20);
    server_.On("/strips/mon.png", image);
    struct Row {
        const char* what;
        std::string saved;  // PosX and PosY in the INI, or none
        std::string script;
        std::vector<std::string> want;  // the drag: and strip-window: lines, in order
        std::string savedAfter;
    } rows[] = {
        {"drags with negative moves, the last one partly off the left edge",
         "",
         "drag 0 -20\ndrag -40 -30\ndrag -330 0\nclick\nclick\nwait-idle 60\nprint strip-window\n",
         {"drag: x=350 y=335", "drag: x=310 y=305", "drag: x=-20 y=305",
          "strip-window: visible=1 x=0 y=305 w=100 h=90 opacity=255"},
         "PosX=0\nPosY=305\n"},
        {"a drag far off every screen: the next opening is centred",
         "",
         "drag -5000 -40\nclick\nclick\nwait-idle 60\nprint strip-window\n",
         {"drag: x=-4650 y=315", "strip-window: visible=1 x=350 y=355 w=100 h=90 opacity=255"},
         "PosX=350\nPosY=355\n"},
        {"a saved place on no screen opens centred",
         "PosX=5000\nPosY=5000\n",
         "print strip-window\n",
         {"strip-window: visible=1 x=350 y=355 w=100 h=90 opacity=255"},
         "PosX=350\nPosY=355\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::ofstream(dir_ / "dock.ini") << "[Docklet1]\nStripData=1\nProfiles=1\nCurrentProfile=0\n"
                                         << "A0-ProfileTitle=Test\n"
                                         << row.saved << "A0-RssFeed=" << server_.Url("/feed")
                                         << "\nA0-RegExImageURL=http://[^\"]*\\.png\n";
        const DockRun run = Run("wait-idle 60\nclick\nwait-idle 60\n" + row.script + "quit\n");
        EXPECT_EQ(run.exitCode, 0) << run.Text();
        std::vector<std::string> seen;
        for (const auto& l : run.lines)
            if (l.rfind("drag: ", 0) == 0 || l.rfind("strip-window: ", 0) == 0) seen.push_back(l);
        EXPECT_EQ(seen, row.want) << run.Text();
        std::ifstream in(dir_ / "dock.ini");
        const std::string ini((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(ini.find(row.savedAfter), std::string::npos) << ini;
    }
}

// At a device pixel ratio of 2 the window is drawn in device pixels: its
// snapshot has twice its size each way, the strip keeps its own pixels (a
// pattern of single-pixel columns comes out unblurred, not doubled), and a
// strip wider than the screen is fitted into it. The offscreen screen of
// 800 x 800 device pixels is 400 x 400 of the window's.
TEST_F(StripWindowE2E, AtADevicePixelRatioOfTwoTheWindowIsDrawnInDevicePixels) {
    struct Row {
        const char* what;
        int width, height;
        int windowWidth, windowHeight;  // 0: at most the screen
    } rows[] = {
        // Wide enough in the window's own units that its caption does not
        // widen the frame.
        {"400 x 100 in bands of 70 device pixels", 400, 100, (400 + 140) / 2, (100 + 140) / 2},
        {"1000 x 250, wider than the screen, fitted into it", 1000, 250, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QImage columns(row.width, row.height, QImage::Format_RGB32);
        for (int x = 0; x < row.width; ++x)
            for (int y = 0; y < row.height; ++y) columns.setPixel(x, y, x % 2 ? 0xFF2040E0 : 0xFFF0F0F0);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        columns.save(&buffer, "PNG");
        testsupport::Reply image;
        image.headers = {{"Content-Type", "image/png"}};
        image.body = bytes.toStdString();
        server_.On("/strips/mon.png", image);
        const fs::path strip = dir_ / "strip.png";
        fs::remove(strip);
        const DockRun run = RunDockWith("QT_SCALE_FACTOR=2",
                                        "--offscreen --no-launch --ini '" + (dir_ / "dock.ini").string() + "'",
                                        "wait-idle 60\nclick\nwait-idle 60\nprint strip-window\nsnapshot strip " +
                                            strip.string() + "\nquit-nosave\n");
        EXPECT_EQ(run.exitCode, 0) << run.Text();
        int x = 0, y = 0, w = 0, h = 0, opacity = 0;
        const std::string shown = run.Starting("strip-window: visible=1 ");
        ASSERT_EQ(std::sscanf(shown.c_str(), "strip-window: visible=1 x=%d y=%d w=%d h=%d opacity=%d", &x, &y, &w, &h,
                              &opacity),
                  5)
            << run.Text();
        EXPECT_EQ(opacity, 255);
        if (row.windowWidth != 0) {
            EXPECT_EQ(w, row.windowWidth);
            EXPECT_EQ(h, row.windowHeight);
        }
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_LE(x + w, 400) << "on the screen";
        EXPECT_LE(y + h, 400);
        const QImage snapshot(QString::fromStdString(strip.string()));
        // Twice the window's size each way; a picture of an odd number of
        // device pixels makes a window of half a pixel more, rounded up.
        EXPECT_GE(snapshot.width(), 2 * w - 1);
        EXPECT_LE(snapshot.width(), 2 * w);
        EXPECT_GE(snapshot.height(), 2 * h - 1);
        EXPECT_LE(snapshot.height(), 2 * h);
        if (row.windowWidth != 0) EXPECT_EQ(snapshot.size(), QSize(2 * w, 2 * h));
        if (row.windowWidth != 0)
            for (int c = 0; c < 6; ++c)
                EXPECT_EQ(snapshot.pixel(70 + c, 120), c % 2 ? 0xFF2040E0u : 0xFFF0F0F0u) << "column " << c;
    }
}

// A skin whose images are missing raises message boxes while the docklet
// is created, before the script's first line: the script answers them too,
// instead of a box nobody can see waiting for ever.
TEST_F(StripWindowE2E, MessageBoxesOfTheDockletsStartAreAnsweredByTheScript) {
    std::ofstream(dir_ / "dock.ini") << "[Docklet1]\nSkinFolder=missing\nProfiles=1\nCurrentProfile=0\n"
                                        "A0-ProfileTitle=Test\nA0-RssFeed=" << server_.Url("/feed") << "\n";
    const DockRun run = Run("info\nquit-nosave\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    const std::vector<std::string> boxes = run.StartingWith("messagebox: Zandelle Docklet | ");
    ASSERT_FALSE(boxes.empty()) << run.Text();
    EXPECT_NE(boxes[0].find("/missing/"), std::string::npos) << boxes[0];
    EXPECT_TRUE(run.Has("name: Zandelle Docklet")) << "the script ran after them\n" << run.Text();
}
