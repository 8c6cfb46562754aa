// The strip window as a person uses it, through the real dock program: its
// keys, its wheel and its own menu, copying and saving the picture, its
// hover text, and the strip last viewed across a restart. A feed of four
// strips is served on 127.0.0.1, each picture one colour, so the window's
// snapshot tells which strip it shows.
#include <QBuffer>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/dock_runner.h"
#include "tests/support/http_server.h"

namespace fs = std::filesystem;
using testsupport::DockRun;

namespace {

std::string Encoded(int w, int h, QColor colour, const char* format) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

struct Strip {
    const char* day;
    const char* link;  // "" for none
    const char* file;  // under /strips/
    const char* imgAttributes;
    const char* tooltip;
    QColor colour;
    int w, h;
    const char* format;  // null: the picture is missing (404)
};

// Newest first, as feeds list them.
const Strip kStrips[] = {
    {"Monday", "http://w.example/mon", "mon.png", " title=\"A joke &amp; a half\" alt=\"Cat\"", "A joke & a half",
     QColor(220, 30, 30), 300, 100, "PNG"},
    {"Sunday", "http://w.example/sun", "sun.jpg", " alt=\"Two cats\"", "Two cats", QColor(30, 200, 30), 200, 80, "JPEG"},
    {"Saturday", "", "sat.png", "", "", QColor(30, 30, 220), 250, 90, "PNG"},
    {"Friday", "http://w.example/fri", "fri.png", "", "", QColor(), 0, 0, nullptr},
};

std::string Item(const Strip& s, const testsupport::HttpTestServer& server) {
    return std::string("<item><title>") + s.day + "</title><link>" + s.link +
           "</link><description><![CDATA[<p><img src=\"" + server.Url(std::string("/strips/") + s.file) + "\"" +
           s.imgAttributes + "></p>]]></description></item>";
}

class StripWindowUse : public testsupport::DockProgramTest {
protected:
    void SetUp() override {
        DockProgramTest::SetUp();
        std::string items;
        for (const Strip& s : kStrips) {
            items += Item(s, *server_);
            if (s.format == nullptr) continue;
            bytes_.push_back(Encoded(s.w, s.h, s.colour, s.format));
            server_->On(std::string("/strips/") + s.file,
                       testsupport::Reply()
                           .Header("Content-Type", std::string("image/") + (s.format[0] == 'P' ? "png" : "jpeg"))
                           .Body(bytes_.back()));
        }
        ServeFeed(items);
        WriteIni("");
        // The desktop's pictures folder, as xdg-user-dir tells it.
        fs::create_directories(dir_ / "bin");
        fs::create_directories(dir_ / "Pictures");
        std::ofstream(dir_ / "bin" / "xdg-user-dir")
            << "#!/bin/sh\n[ \"$1\" = PICTURES ] && echo '" << (dir_ / "Pictures").string() << "'\n";
        fs::permissions(dir_ / "bin" / "xdg-user-dir", fs::perms::owner_all);
    }
    void ServeFeed(const std::string& items) {
        server_->On("/feed", testsupport::Reply()
                                .Header("Content-Type", "application/rss+xml")
                                .Body("<rss version=\"2.0\"><channel><title>Test</title>" + items + "</channel></rss>"));
    }
    // The label shows the current strip's title.
    void WriteIni(const std::string& more) {
        std::ofstream(dir_ / "dock.ini") << "[Docklet1]\nLabelData=4\nProfiles=1\nCurrentProfile=0\n"
                                            "A0-ProfileTitle=Cat/Bird\nA0-RssFeed="
                                         << server_->Url("/feed") << "\nA0-RegExImageURL=http://[^\"]*\\.(png|jpg)\n"
                                         << more;
    }
    DockRun Run(const std::string& script) {
        return RunDockWith("PATH='" + (dir_ / "bin").string() + "':\"$PATH\"",
                           "--offscreen --no-launch --ini '" + (dir_ / "dock.ini").string() + "'", script);
    }
    std::string Ini() const { return testsupport::ReadFile(dir_ / "dock.ini"); }
    // Whether the INI file holds the line (either line ending).
    bool IniHas(const std::string& line) const {
        const std::string text = "\n" + Ini();
        return text.find("\n" + line + "\n") != std::string::npos || text.find("\n" + line + "\r\n") != std::string::npos;
    }
    // The middle of a snapshot of the strip window: the picture's.
    static QColor Middle(const fs::path& png) {
        const QImage shot(QString::fromStdString(png.string()));
        return shot.isNull() ? QColor() : shot.pixelColor(shot.width() / 2, shot.height() / 2);
    }
    static bool Near(QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
               std::abs(a.blue() - b.blue()) <= 12 && a.alpha() == 255;
    }

    // Reset: the site is gone (the machine offline).
    std::unique_ptr<testsupport::HttpTestServer> server_ = std::make_unique<testsupport::HttpTestServer>();
    std::vector<std::string> bytes_;
};

const char* const kOpen = "wait-idle 60\nclick\nwait-idle 60\n";

}  // namespace

// Left and Right, the wheel, the menu's Previous and Next and a pick from
// the dock icon's menu show the older and the newer strip in the window
// that is open, stopping at either end; the label, the picture and the
// hover text follow.
TEST_F(StripWindowUse, KeysTheWheelAndTheMenuStepThroughTheStrips) {
    struct Step {
        const char* line;
        int shown;  // the strip the window shows afterwards
    } steps[] = {
        {"print strip-window", 0},     {"strip-key Left", 1},         {"strip-key Left", 2},
        {"strip-key Right", 1},        {"wheel-strip -1", 2},         {"wheel-strip 2", 0},
        {"strip-key Right", 0},        {"rightclick-strip 5", 1},     {"rightclick-strip 6", 0},
        {"wheel-strip 1", 0},          {"strip-key Left,Left", 2},
        // A pick from the dock icon's menu shows the strip in the open window.
        {"rightclick 101", 1},
    };
    std::string script = kOpen;
    for (std::size_t i = 0; i < std::size(steps); ++i)
        script += std::string(steps[i].line) + "\nwait-idle 60\nprint strip-window\nprint label\n"
                  "print strip-tooltip\nsnapshot strip " + (dir_ / ("step" + std::to_string(i) + ".png")).string() +
                  "\n";
    const DockRun run = Run(script + "quit-nosave\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    const std::vector<std::string> labels = run.StartingWith("label: "), tips = run.StartingWith("strip-tooltip: "),
                                   windows = run.StartingWith("strip-window: ");
    ASSERT_EQ(labels.size(), std::size(steps)) << run.Text();
    ASSERT_EQ(tips.size(), std::size(steps)) << run.Text();
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Strip& want = kStrips[steps[i].shown];
        SCOPED_TRACE(std::string(steps[i].line) + ", step " + std::to_string(i));
        EXPECT_EQ(labels[i], std::string("label: ") + want.day);
        EXPECT_EQ(tips[i], std::string("strip-tooltip: ") + want.tooltip);
        EXPECT_EQ(windows[i].rfind("strip-window: visible=1 ", 0), 0u) << windows[i];
        EXPECT_NE(windows[i].find(" opacity=255"), std::string::npos) << "shown in place, not faded: " << windows[i];
        const QColor middle = Middle(dir_ / ("step" + std::to_string(i) + ".png"));
        EXPECT_TRUE(Near(middle, want.colour)) << "the window shows " << middle.name().toStdString();
    }
    EXPECT_EQ(run.Starting("strip-window: none"), "") << "one window all along\n" << run.Text();
}

// The menu greys what cannot be done; its commands and the keys copy the
// picture as downloaded or the link, open the page and close the window.
TEST_F(StripWindowUse, TheMenuAndTheKeysCopyOpenAndClose) {
    const std::string sat = server_->Url("/strips/sat.png");
    const DockRun run = Run(std::string(kOpen) +
                            "strip-key Ctrl+C\nprint clipboard\n"
                            "strip-key Ctrl+Shift+C\nprint clipboard\n"
                            "rightclick-strip 1\n"
                            "strip-key Left,Left\nwait-idle 60\n"
                            "rightclick-strip 3\nprint clipboard\n"
                            "rightclick-strip 2\nprint clipboard\n"
                            "strip-key Left\nwait-idle 60\n"
                            "strip-key Ctrl+C\nprint clipboard\n"
                            "rightclick-strip 7\nprint strip-window\n"
                            "click\nwait-idle 60\nstrip-key Escape\nprint strip-window\n"
                            "rightclick-strip dismiss\n"
                            "quit-nosave\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    const std::string missing = run.MissingInOrder({
        "clipboard: image 300x100",
        "clipboard: text http://w.example/mon",
        // The newest strip: nothing newer.
        "menu: 1 - Open Strip Page", "menu: 2 - Copy Image", "menu: 3 - Copy Link", "menu: 4 - Save Image As...",
        "menu: 0 separator", "menu: 5 - Previous Strip", "menu: 6 disabled Next Strip", "menu: 0 separator",
        "menu: 7 - Close", "open: http://w.example/mon", "rightclick-strip: TRUE",
        // A strip without a page: its link is its picture's address.
        "menu: 1 disabled Open Strip Page", "clipboard: text " + sat,
        "clipboard: image 250x90",
        // The oldest strip, whose picture is missing: nothing to copy or save.
        "menu: 2 disabled Copy Image", "menu: 4 disabled Save Image As...", "menu: 5 disabled Previous Strip",
        "strip-window: none",
        // Escape closes the window as the icon's click does.
        "strip-key: Escape", "strip-window: none",
        // No window, no menu.
        "rightclick-strip: FALSE",
    });
    EXPECT_EQ(missing, "") << run.Text();
    EXPECT_EQ(run.StartingWith("clipboard: image 250x90").size(), 2u)
        << "Ctrl+C on the missing picture copies nothing\n" << run.Text();
}

// Save Image As proposes "<profile title> <yyyy-mm-dd>.<extension>" in the
// pictures folder and writes the picture's own bytes; a file that cannot be
// written says so.
TEST_F(StripWindowUse, SaveImageAsWritesTheDownloadedBytes) {
    const fs::path saved = dir_ / "saved";
    fs::create_directories(saved);
    const DockRun run = Run(std::string(kOpen) +
                            "file-dialog " + (saved / "monday.png").string() + "\nstrip-key Ctrl+S\n"
                            "strip-key Left\nwait-idle 60\n"
                            // A name without an extension takes the picture's.
                            "file-dialog " + (saved / "sunday").string() + "\nrightclick-strip 4\n"
                            "file-dialog " + (dir_ / "nowhere" / "x.jpg").string() + "\nstrip-key Ctrl+S\n"
                            "file-dialog cancel\nstrip-key Ctrl+S\n"
                            "quit-nosave\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    const std::vector<std::string> dialogs = run.StartingWith("filedialog: ");
    ASSERT_EQ(dialogs.size(), 4u) << run.Text();
    // Today's date: a feed's strip has none of its own.
    const std::string folder = "filedialog: Save Image As | " + (dir_ / "Pictures").string() + "/";
    auto proposed = [&](const std::string& line) { return line.rfind(folder, 0) == 0 ? line.substr(folder.size()) : ""; };
    EXPECT_TRUE(std::regex_match(proposed(dialogs[0]), std::regex(R"(Cat-Bird \d{4}-\d{2}-\d{2}\.png)"))) << dialogs[0];
    EXPECT_TRUE(std::regex_match(proposed(dialogs[1]), std::regex(R"(Cat-Bird \d{4}-\d{2}-\d{2}\.jpg)")))
        << "the JPEG's own extension: " << dialogs[1];
    EXPECT_EQ(testsupport::ReadFile(saved / "monday.png"), bytes_[0]);
    EXPECT_EQ(testsupport::ReadFile(saved / "sunday.jpg"), bytes_[1]) << "the served bytes, not a re-encoding";
    const std::vector<std::string> boxes = run.StartingWith("messagebox: ");
    ASSERT_EQ(boxes.size(), 1u) << run.Text();
    EXPECT_NE(boxes[0].find("could not be saved as\\n" + (dir_ / "nowhere" / "x.jpg").string() + "\\n"),
              std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("The folder does not exist."), std::string::npos) << boxes[0];
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

// The strip last viewed is current again at the next start and after an
// update, until a newer strip comes.
TEST_F(StripWindowUse, TheLastStripIsKeptAcrossARestartUntilANewerOneComes) {
    DockRun run = Run(std::string(kOpen) + "strip-key Left\nwait-idle 60\nprint label\nquit\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_TRUE(run.Has("label: Sunday")) << run.Text();
    EXPECT_TRUE(IniHas("A0-LastStrip=http://w.example/sun")) << Ini();

    run = Run("wait-idle 60\nprint label\ntimer 123239\nwait-idle 60\nprint label\nquit\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_EQ(run.StartingWith("label: "), (std::vector<std::string>{"label: Sunday", "label: Sunday"}))
        << "after the restart and after an update with nothing new\n" << run.Text();

    // A newer strip came while the dock was not running.
    std::string items = "<item><title>Tuesday</title><link>http://w.example/tue</link><description><![CDATA[<img src=\"" +
                        server_->Url("/strips/mon.png") + "\">]]></description></item>";
    for (const Strip& s : kStrips) items += Item(s, *server_);
    ServeFeed(items);
    run = Run("wait-idle 60\nprint label\nquit\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_TRUE(run.Has("label: Tuesday")) << run.Text();
    EXPECT_TRUE(IniHas("A0-LastStrip=http://w.example/tue")) << Ini();
}

// The icon's badge: on for a list whose newest strip was never shown, still
// on while the window shows an older one, off once the newest is shown,
// off after a restart, on again when a newer strip arrives; the newest
// strip seen is kept in the INI.
TEST_F(StripWindowUse, TheNewStripBadgeShowsUntilTheNewestStripIsSeen) {
    WriteIni("A0-LastStrip=http://w.example/sun\nA0-NewestStrip=http://w.example/mon\n");
    DockRun run = Run("wait-idle 60\nprint label\nprint badge\n" + std::string(kOpen) +
                      "print badge\nstrip-key Right\nwait-idle 60\nprint label\nprint badge\nquit\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_EQ(run.StartingWith("label: "), (std::vector<std::string>{"label: Sunday", "label: Monday"})) << run.Text();
    EXPECT_EQ(run.StartingWith("badge: "), (std::vector<std::string>{"badge: 1", "badge: 1", "badge: 0"}))
        << "never seen; an older strip shown; the newest shown\n" << run.Text();
    EXPECT_TRUE(IniHas("A0-LastSeen=http://w.example/mon")) << Ini();

    run = Run("wait-idle 60\nprint badge\nquit\n");
    EXPECT_TRUE(run.Has("badge: 0")) << "after a restart\n" << run.Text();

    std::string items = "<item><title>Tuesday</title><link>http://w.example/tue</link><description><![CDATA[<img src=\"" +
                        server_->Url("/strips/mon.png") + "\">]]></description></item>";
    for (const Strip& s : kStrips) items += Item(s, *server_);
    ServeFeed(items);
    run = Run("wait-idle 60\nprint badge\nquit\n");
    EXPECT_TRUE(run.Has("badge: 1")) << "a newer strip came\n" << run.Text();
}

// Offline after a restart: the kept list is shown at once and stays, the
// strip viewed before opens with its kept picture, and the tooltip and the
// health tell of the failure; no box is shown for an update nobody asked
// for.
TEST_F(StripWindowUse, OfflineTheKeptListAndPictureAreShown) {
    DockRun run = Run(std::string(kOpen) + "print tooltip\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_TRUE(std::regex_match(run.Starting("tooltip: "), std::regex("tooltip: Cat/Bird: 4 strips, updated \\d\\d:\\d\\d")))
        << run.Text();

    const std::string feed = server_->Url("/feed");
    server_.reset();
    const fs::path shot = dir_ / "offline.png";
    run = Run("wait-idle 60\nprint label\nprint tooltip\nprint health\nclick\nwait-idle 60\nsnapshot strip " +
              shot.string() + "\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_TRUE(run.Has("label: Monday")) << run.Text();
    EXPECT_TRUE(std::regex_match(run.Starting("tooltip: "),
                                 std::regex("tooltip: Cat/Bird: update failed at \\d\\d:\\d\\d \\(connection refused\\); "
                                            "showing the strips of \\d\\d:\\d\\d")))
        << run.Text();
    const std::string health = run.Starting("health: ");
    EXPECT_TRUE(std::regex_match(health, std::regex("health: 0 title=Cat/Bird last-try=\\S+Z last-success=\\S+Z "
                                                    "result=failed status=0 items=4 strips=4 next-try=\\S+Z "
                                                    "message=The feed's server refused the connection: " +
                                                    std::regex_replace(feed, std::regex("[.]"), "[.]"))))
        << run.Text();
    EXPECT_TRUE(Near(Middle(shot), kStrips[0].colour)) << "the kept picture, not the not-found one";
    EXPECT_TRUE(run.StartingWith("messagebox: ").empty()) << run.Text();
}

// An update that brings a strip newer than the newest known tells of it,
// once; a list seen for the first time and an update with nothing new do
// not, and neither does a docklet whose notifications are off.
TEST_F(StripWindowUse, ANewerStripIsNotifiedOnce) {
    DockRun run = Run("wait-idle 60\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_TRUE(run.StartingWith("notify: ").empty()) << "nothing was known before\n" << run.Text();

    std::string items = "<item><title>Tuesday</title><link>http://w.example/tue</link><description><![CDATA[<img src=\"" +
                        server_->Url("/strips/mon.png") + "\">]]></description></item>";
    for (const Strip& s : kStrips) items += Item(s, *server_);
    ServeFeed(items);
    run = Run("wait-idle 60\ntimer 123239\nwait-idle 60\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_EQ(run.StartingWith("notify: "), std::vector<std::string>{"notify: Zandelle Docklet | Cat/Bird: Tuesday"})
        << run.Text();

    items = "<item><title>Wednesday</title><link>http://w.example/wed</link><description><![CDATA[<img src=\"" +
            server_->Url("/strips/mon.png") + "\">]]></description></item>" + items;
    ServeFeed(items);
    std::string ini = Ini();
    ini = std::regex_replace(ini, std::regex("NotifyNewStrips=1"), "NotifyNewStrips=0");
    std::ofstream(dir_ / "dock.ini") << ini;
    run = Run("wait-idle 60\nprint label\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_TRUE(run.Has("label: Wednesday")) << run.Text();
    EXPECT_TRUE(run.StartingWith("notify: ").empty()) << "notifications off\n" << run.Text();
}
