// The profile editors' test button, in-process: the check runs on the
// fields as typed, the editor stays in use while it runs, only Cancel,
// Escape and the close box act (they stop the test), and the result comes
// in a box once the worker has ended.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config_ui/profile_editors.h"
#include "platform/dialog_automation.h"
#include "resources/docklet_resources.h"
#include "retrieval/profile_check.h"
#include "tests/support/http_server.h"
#include "tests/support/scoped_overrides.h"

using namespace zandelle;
using testsupport::Reply;

// The dock's image functions as the editors use them; the chooser only
// counts that it was asked.
namespace {
std::atomic<int> gBrowseCalls{0};
}  // namespace

extern "C" __attribute__((visibility("default"))) platform::GpImage* DockletLoadGDIPlusImage(const char*) {
    return nullptr;
}
extern "C" __attribute__((visibility("default"))) platform::BOOL DockletBrowseForImage(platform::HWND, char*,
                                                                                      const char*) {
    ++gBrowseCalls;
    return FALSE;
}
extern "C" __attribute__((visibility("default"))) void DockletSetImageFile(platform::HWND, const char*) {}
extern "C" __attribute__((visibility("default"))) void DockletSetLabel(platform::HWND, const char*) {}

namespace {

HINSTANCE TestModule() { return reinterpret_cast<HINSTANCE>(0x5300); }

constexpr int kTest = 1200, kTitle = 1011, kUrlPattern = 1096, kDays = 1098, kBrowse = 1031, kReset = 1034;
// 15 March 2024, 12:00 UTC.
constexpr std::int64_t kMarch15 = 1710504000;

std::string Png() {
    QImage image(30, 10, QImage::Format_ARGB32);
    image.fill(Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string TextOf(HWND dialog, int id) {
    WCHAR text[2049];
    GetDlgItemTextW(dialog, id, text, 2049);
    return Utf16ToUtf8(text);
}

// Runs fn on the UI thread's event loop once ready() holds, looking every
// few milliseconds: from inside the wait of a running test.
void WhenReady(std::function<bool()> ready, std::function<void()> fn) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, ready = std::move(ready), fn = std::move(fn)] {
        if (!ready()) return;
        timer->stop();
        timer->deleteLater();
        fn();
    });
    timer->start();
}

struct BoxSeen {
    std::string caption, text;
    UINT type = 0;
    std::string buttonText;  // the test button's text as the box came
    bool editorOpen = false;
};

class ProfileTestButton : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDockletResources(TestModule());
        SetFormattingLocale("C");
        gBrowseCalls = 0;
        dated_ = std::make_unique<_GOCOMICS_PROFILE_DATA>();
        lstrcpynW(dated_->szURLPattern, Utf8ToUtf16(server_.Url("/saved/$[dd].png")).c_str(), 2049);
        lstrcpynW(dated_->szLinkPattern, u"http://127.0.0.1/page/$[dd]", 2049);
        lstrcpynW(dated_->szFileNamePattern, u"strip$[dd].png", 261);
        dated_->iDays = 3;
        profile_.iProfileType = PROFILE_TYPE_GOCOMICS;
        lstrcpynW(profile_.szProfileTitle, u"Saved title", 500);
        lstrcpynW(profile_.szBackgroundImage, u"/icons/custom.png", PATH_BUFFER);
        profile_.lpProfileData = dated_.get();
        action_.iAction = PROFILE_EDIT;
        action_.lpProfile = &profile_;
    }

    // Opens the GoComics editor on the profile; act drives it, and whatever
    // it leaves open is cancelled.
    INT_PTR RunEditor(const std::function<void(HWND)>& act) {
        testsupport::ScopedDialogResponder respond([&](HWND editor) {
            editor_ = editor;
            act(editor);
            if (IsModalOpen(editor)) UserPressCancel(editor);
        });
        return DialogBoxParamW(TestModule(), MAKEINTRESOURCEW(IDD_GOCOMICS_PROFILE), nullptr,
                               GoComicsProfileEditorProc, reinterpret_cast<LPARAM>(&action_));
    }
    // Every box the test shows, as it came.
    testsupport::ScopedMessageBoxResponder RecordBoxes() {
        return testsupport::ScopedMessageBoxResponder([this](std::u16string_view caption, std::u16string_view text,
                                                             UINT type) {
            boxes_.push_back({Utf16ToUtf8(caption), Utf16ToUtf8(text), type, TextOf(editor_, kTest),
                              IsModalOpen(editor_)});
            return IDOK;
        });
    }

    testsupport::ScopedLocalTimeZone zone_{"UTC"};
    testsupport::ScopedCurrentTime now_{kMarch15};
    testsupport::HttpTestServer server_;
    std::unique_ptr<_GOCOMICS_PROFILE_DATA> dated_;
    _PROFILE_DATA profile_{};
    _PROFILE_ACTION action_{};
    HWND editor_ = nullptr;
    std::vector<BoxSeen> boxes_;
};

}  // namespace

TEST_F(ProfileTestButton, TheTestRunsOnTheFieldsAsTypedAndTellsTheResultOnceItHasEnded) {
    server_.On("/typed/15.png", Reply().Header("Content-Type", "image/png").Body(Png()));
    auto record = RecordBoxes();
    RunEditor([&](HWND editor) {
        EXPECT_EQ(TextOf(editor, kTest), "Test");
        UserType(GetDlgItem(editor, kUrlPattern), Utf8ToUtf16(server_.Url("/typed/$[dd].png")));
        UserType(GetDlgItem(editor, kDays), u"7");
        ASSERT_EQ(UserClick(GetDlgItem(editor, kTest)), UserAction::Done);
        // The click returns once the box has been answered.
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_TRUE(IsModalOpen(editor)) << "the editor stays open after a test";
        UserPressCancel(editor);
    });
    ASSERT_EQ(boxes_.size(), 1u);
    const BoxSeen& box = boxes_[0];
    EXPECT_EQ(box.caption, "Feed Test");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(box.buttonText, "Test") << "the button has its text back before the box comes";
    EXPECT_TRUE(box.editorOpen);
    EXPECT_EQ(box.text.rfind("Today (Friday, 03/15/24): " + server_.Url("/typed/15.png") + "\nHTTP 200, ", 0), 0u)
        << box.text;
    EXPECT_NE(box.text.find("Yesterday (Thursday, 03/14/24): " + server_.Url("/typed/14.png") + "\nHTTP 404"),
              std::string::npos)
        << box.text;
    EXPECT_NE(box.text.find("The docklet would show 7 strips, today's first."), std::string::npos) << box.text;
    EXPECT_EQ(server_.Hits("/saved/15.png"), 0) << "the saved pattern is not what was tested";
    // Cancel keeps the profile as it was: the test stored nothing.
    EXPECT_EQ(action_.iAction, PROFILE_CANCELLED);
    EXPECT_EQ(Utf16ToUtf8(dated_->szURLPattern), server_.Url("/saved/$[dd].png"));
    EXPECT_EQ(dated_->iDays, 3);
}

// Each way of cancelling, while a server holds the request open: the
// buttons that would end the editor or open a chooser do nothing, typing
// goes on, and the cancel stops the test instead of closing the editor.
TEST_F(ProfileTestButton, WhileATestRunsTheEditorStaysInUseAndCancellingStopsTheTest) {
    server_.On("/silent/15.png", Reply().Behave(Reply::Behaviour::StallSilently));
    struct Row {
        const char* what;
        std::function<UserAction(HWND)> stop;
    } rows[] = {
        {"Escape", [](HWND editor) { return UserPressEscape(editor); }},
        {"Cancel", [](HWND editor) { return UserClick(GetDlgItem(editor, IDCANCEL)); }},
        {"the close box", [](HWND editor) { return UserPressCloseBox(editor); }},
    };
    int hits = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        boxes_.clear();
        auto record = RecordBoxes();
        std::vector<std::string> meanwhile;
        RunEditor([&](HWND editor) {
            UserType(GetDlgItem(editor, kUrlPattern), Utf8ToUtf16(server_.Url("/silent/$[dd].png")));
            WhenReady([&] { return server_.Hits("/silent/15.png") > hits; }, [&] {
                meanwhile.push_back(TextOf(editor, kTest));
                for (int id : {IDOK, kBrowse, kReset, kTest}) EXPECT_EQ(UserClick(GetDlgItem(editor, id)), UserAction::Done);
                EXPECT_TRUE(IsModalOpen(editor)) << "OK did not end the editor under the test";
                EXPECT_EQ(UserType(GetDlgItem(editor, kTitle), u"Typed meanwhile"), UserAction::Done);
                meanwhile.push_back(TextOf(editor, kTitle));
                EXPECT_EQ(row.stop(editor), UserAction::Done);
                EXPECT_TRUE(IsModalOpen(editor)) << "the cancel stopped the test, not the editor";
            });
            ASSERT_EQ(UserClick(GetDlgItem(editor, kTest)), UserAction::Done);
            EXPECT_TRUE(IsModalOpen(editor));
            EXPECT_EQ(TextOf(editor, kTest), "Test");
            UserPressOk(editor);
        });
        ++hits;
        EXPECT_EQ(meanwhile, (std::vector<std::string>{"Testing...", "Typed meanwhile"}));
        ASSERT_EQ(boxes_.size(), 1u) << "one box: the stopped test's, and no second test";
        EXPECT_EQ(boxes_[0].caption, "Feed Test");
        EXPECT_EQ(boxes_[0].text, Utf16ToUtf8(CHECK_STOPPED_TEXT));
        EXPECT_EQ(server_.Hits("/silent/15.png"), hits) << "the click on the test button started no other test";
        EXPECT_EQ(server_.Hits("/silent/14.png"), 0) << "yesterday is not asked for after the stop";
        EXPECT_EQ(gBrowseCalls, 0) << "Browse opened no chooser";
        // OK after the test stores what was typed, and Reset changed nothing.
        EXPECT_EQ(action_.iAction, PROFILE_ACCEPTED);
        EXPECT_EQ(Utf16ToUtf8(profile_.szProfileTitle), "Typed meanwhile");
        EXPECT_EQ(Utf16ToUtf8(profile_.szBackgroundImage), "/icons/custom.png");
    }
}

// A quit (SIGTERM, the dock's menu) ends every event loop, the test's wait
// too: the check is stopped and waited for, no box is shown, and the editor
// ends with its loop.
TEST_F(ProfileTestButton, QuittingDuringATestStopsItWithoutABox) {
    server_.On("/silent/15.png", Reply().Behave(Reply::Behaviour::StallSilently));
    auto record = RecordBoxes();
    bool clickReturned = false;
    INT_PTR ended = 0;
    QTimer::singleShot(0, [&] {
        ended = RunEditor([&](HWND editor) {
            UserType(GetDlgItem(editor, kUrlPattern), Utf8ToUtf16(server_.Url("/silent/$[dd].png")));
            WhenReady([&] { return server_.Hits("/silent/15.png") > 0; }, [] { QCoreApplication::exit(0); });
            UserClick(GetDlgItem(editor, kTest));
            clickReturned = true;
        });
    });
    // The program's own loop, as the dock runs it; it ends with the quit.
    QApplication::exec();
    EXPECT_TRUE(clickReturned);
    EXPECT_TRUE(boxes_.empty()) << "no box is left for a person while the program quits";
    EXPECT_NE(ended, IDOK);
    EXPECT_NE(action_.iAction, PROFILE_ACCEPTED);
    EXPECT_EQ(server_.Hits("/silent/14.png"), 0);
}
