// The profile editors' test button through the real dock and its script,
// against a feed, a page and pictures served on 127.0.0.1: the click's
// result box is printed before the script's next action, and no line of
// the script runs while the test waits.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/dock_runner.h"
#include "tests/support/http_server.h"

using testsupport::DockRun;
using testsupport::Reply;

namespace {

// What the README proposes for addresses with a port number.
constexpr const char* kImageExpression =
    "\\b(https?|ftp)://([-a-zA-Z0-9.]+)(:[0-9]+)?(/[-a-zA-Z0-9+&@#/%=~_|!:,.;]*)?(gif|png|jpg)";
constexpr const char* kBoxPrefix = "messagebox: Feed Test | ";

std::string Png() {
    QImage image(120, 40, QImage::Format_ARGB32);
    image.fill(QColor(240, 230, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// 31482 as "31,482", as the box writes byte counts.
std::string Grouped(std::size_t n) {
    std::string digits = std::to_string(n);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

class ProfileTestE2E : public testsupport::DockProgramTest {
protected:
    void SetUp() override {
        DockProgramTest::SetUp();
        std::string items;
        for (const char* day : {"Monday", "Tuesday", "Wednesday"})
            items += std::string("<item><title>") + day + "</title><link>http://127.0.0.1/" + day +
                     "</link><description>&lt;img src=\"" + server_.Url(std::string("/strips/") + day + ".png") +
                     "\"&gt;</description></item>";
        server_.On("/feed", Reply().Header("Content-Type", "application/rss+xml")
                                .Body("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Strips</title>" +
                                      items + "</channel></rss>"));
        server_.On("/page.html", Reply().Header("Content-Type", "text/html")
                                     .Body("<!DOCTYPE html><html><head><title>Strips</title></head><body><p>Today's "
                                           "strip is on the front page.</p></body></html>"));
        server_.On("/strips/today.png", Reply().Header("Content-Type", "image/png").Body(Png()));
        // A docklet of its own, whose start asks nothing of the network.
        std::ofstream(ini()) << "[Docklet1]\nProfiles=1\nCurrentProfile=0\nA0-ProfileType=2\n"
                                "A0-ProfileTitle=Local\nA0-URLPattern="
                             << server_.Url("/strips/today.png") << "\nA0-FileNamePattern=today.png\nA0-Days=1\n";
    }
    DockRun Run(const std::string& script) {
        return RunDock("--ini '" + ini().string() + "'", script, 120);
    }
    std::filesystem::path ini() const { return dir_ / "dock.ini"; }
    // The printed result boxes, their text only.
    static std::vector<std::string> Boxes(const DockRun& run) {
        std::vector<std::string> boxes;
        for (const std::string& line : run.StartingWith(kBoxPrefix)) boxes.push_back(line.substr(std::string(kBoxPrefix).size()));
        return boxes;
    }

    testsupport::HttpTestServer server_;
};

}  // namespace

TEST_F(ProfileTestE2E, TheRssEditorTestsTheFeedAsTyped) {
    const DockRun run = Run("dlg tab RSS Feed Profiles\n"
                            "dlg click 1015\n"
                            "dlg text 1005 " + server_.Url("/feed") + "\n"
                            "dlg text 1013 " + kImageExpression + "\n"
                            "dlg click 1200\n"
                            "dlg print\n"
                            "dlg text 1005 " + server_.Url("/page.html") + "\n"
                            "dlg click 1200\n"
                            "dlg cancel\n"
                            "dlg cancel\n"
                            "configure\n"
                            "info\n"
                            "quit-nosave\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_EQ(run.Errors(), 0) << run.Text();
    const std::vector<std::string> boxes = Boxes(run);
    ASSERT_EQ(boxes.size(), 2u) << run.Text();
    // A feed with strips, then a page without any.
    EXPECT_NE(boxes[0].find("Strips: 3"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("First strip: Monday"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("Strips: 0"), std::string::npos) << boxes[1];
    // Each box comes before the action after its click; the button has its
    // text back; the script's next command waits for the sheet.
    EXPECT_EQ(run.MissingInOrder({kBoxPrefix + boxes[0], "dialog: RSS Feed Profile Settings",
                                  "ctrl 1200 button enabled=1 checked=0 visible=1 text=Test Feed",
                                  kBoxPrefix + boxes[1], "configure: done", "name: Zandelle Docklet",
                                  "quit-nosave: done"}),
              "")
        << run.Text();
    EXPECT_EQ(server_.Hits("/feed"), 1) << "the typed address, once";
}

TEST_F(ProfileTestE2E, TheGoComicsEditorTestsTodaysAndYesterdaysPicture) {
    // The request leaves out the query, so both days ask for the same picture.
    const DockRun run = Run("dlg tab RSS Feed Profiles\n"
                            "dlg click 1021\n"
                            "dlg text 1096 " + server_.Url("/strips/today.png?day=$[yyyy]$[mm]$[dd]") + "\n"
                            "dlg text 1103 strip$[yy]$[mm]$[dd].png\n"
                            "dlg click 1200\n"
                            "dlg print\n"
                            "dlg cancel\n"
                            "dlg cancel\n"
                            "configure\n"
                            "info\n"
                            "quit-nosave\n");
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_EQ(run.Errors(), 0) << run.Text();
    const std::vector<std::string> boxes = Boxes(run);
    ASSERT_EQ(boxes.size(), 1u) << run.Text();
    const std::string& box = boxes[0];
    const std::string answer = "HTTP 200, " + Grouped(Png().size()) + " bytes (image/png)";
    EXPECT_EQ(box.rfind("Today (", 0), 0u) << box;
    EXPECT_NE(box.find("): " + server_.Url("/strips/today.png?day=")), std::string::npos) << box;
    EXPECT_NE(box.find("\\n" + answer + "\\nYesterday ("), std::string::npos) << box;
    EXPECT_NE(box.find("\\n" + answer + "\\nThe docklet would show 15 strips, today's first."), std::string::npos)
        << box;
    EXPECT_EQ(server_.Hits("/strips/today.png"), 2);
    EXPECT_EQ(run.MissingInOrder({kBoxPrefix + box, "dialog: GoComics Profile Settings",
                                  "ctrl 1200 button enabled=1 checked=0 visible=1 text=Test", "configure: done",
                                  "name: Zandelle Docklet"}), "") << run.Text();
}
