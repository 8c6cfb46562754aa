// Which strip an update makes current: the one last current while the new
// list still holds it and no newer strip came, else the newest; and what the
// profile notes of it for the next update and the next start; which
// updates show their failures and which keep them for later.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/profiles.h"
#include "core/update_cycle.h"
#include "tests/support/http_server.h"
#include "tests/support/loopback_only.h"
#include "tests/support/scoped_overrides.h"
#include "tests/support/test_instance.h"

using namespace zandelle;

namespace {

class UpdateCycle : public ::testing::Test {
protected:
    void SetUp() override {
        ConfineToLoopback();
        _PROFILE_DATA* p = CreateDefaultProfile();
        auto* rss = static_cast<_RSS_PROFILE_DATA*>(p->lpProfileData);
        lstrcpynW(rss->szRssFeed, Utf8ToUtf16(server_.Url("/feed")).c_str(), 2049);
        lstrcpynW(rss->szRegExImageURL, u"http://[^\"]*\\.png", 501);
        lpData_->profiles.Append(p);
        lpData_->iProfiles = 1;
        lpData_->iCurrentProfile = 0;
    }
    _PROFILE_DATA* Profile() { return lpData_->profiles.Item(0); }
    // Items by day, newest first; Saturday's has no page of its own.
    void Serve(const std::vector<std::string>& days) {
        std::string items;
        for (const std::string& day : days)
            items += "<item><title>" + day + "</title><link>" + (day == "sat" ? "" : "http://w.example/" + day) +
                     "</link><description>&lt;img src=\"" + server_.Url("/" + day + ".png") +
                     "\"&gt;</description></item>";
        server_.On("/feed", testsupport::Reply().Body("<rss><channel>" + items + "</channel></rss>"));
    }
    std::string Current() {
        _COMIC_DATA strip;
        return CopyCurrentStrip(lpData_, &strip) ? Utf16ToUtf8(strip.szComicTitle) : "none";
    }

    testsupport::HttpTestServer server_;
    testsupport::ScopedMessageBoxResponder boxes_{[](std::u16string_view, std::u16string_view text, UINT) {
        ADD_FAILURE() << Utf16ToUtf8(text);
        return IDOK;
    }};
    testsupport::TestInstance lpData_;
};

}  // namespace

TEST_F(UpdateCycle, TheLastStripStaysCurrentUntilANewerOneComes) {
    const std::string satPicture = server_.Url("/sat.png");
    struct Row {
        const char* what;
        std::vector<std::string> feed;
        std::string last, newest;  // as noted before the update
        std::string current;       // after it
        std::string lastAfter, newestAfter;
    } rows[] = {
        {"nothing noted yet: the newest", {"mon", "sun", "sat"}, "", "", "mon", "http://w.example/mon",
         "http://w.example/mon"},
        {"the same newest strip: the last one", {"mon", "sun", "sat"}, "http://w.example/sun", "http://w.example/mon",
         "sun", "http://w.example/sun", "http://w.example/mon"},
        {"a newer strip came: the newest", {"tue", "mon", "sun", "sat"}, "http://w.example/sun",
         "http://w.example/mon", "tue", "http://w.example/tue", "http://w.example/tue"},
        {"the last strip is gone: the newest", {"mon", "sun"}, "http://w.example/fri", "http://w.example/mon", "mon",
         "http://w.example/mon", "http://w.example/mon"},
        {"only the last strip noted, as a hand-written file has it", {"mon", "sun", "sat"}, satPicture, "", "sat",
         satPicture, "http://w.example/mon"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Serve(row.feed);
        lstrcpynW(Profile()->szLastStrip, Utf8ToUtf16(row.last).c_str(), 2049);
        lstrcpynW(Profile()->szNewestStrip, Utf8ToUtf16(row.newest).c_str(), 2049);
        UpdateWorkerProc(lpData_);
        EXPECT_EQ(Current(), row.current);
        EXPECT_EQ(Utf16ToUtf8(Profile()->szLastStrip), row.lastAfter);
        EXPECT_EQ(Utf16ToUtf8(Profile()->szNewestStrip), row.newestAfter);
    }
}

// The downloaded bytes are of one strip: an update that makes another one
// current lets them go; one that keeps it keeps them.
TEST_F(UpdateCycle, ThePictureOfAStripNoLongerCurrentIsLetGo) {
    Serve({"mon", "sun"});
    UpdateWorkerProc(lpData_);
    lstrcpynW(lpData_->szPictureStrip, u"http://w.example/mon", 2049);
    lpData_->stripFileBytes = "the picture's bytes";
    UpdateWorkerProc(lpData_);
    EXPECT_EQ(lpData_->stripFileBytes, "the picture's bytes") << "still the current strip";
    Serve({"tue", "mon", "sun"});
    UpdateWorkerProc(lpData_);
    EXPECT_EQ(Current(), "tue");
    EXPECT_TRUE(lpData_->stripFileBytes.empty());
    EXPECT_EQ(lpData_->szPictureStrip[0], 0);
}

namespace {

// The same profile, its feed at an address that refuses connections, and every box
// the updates show recorded.
class UpdateReasons : public UpdateCycle {
protected:
    void SetUp() override {
        UpdateCycle::SetUp();
        const std::u16string dead = Utf8ToUtf16("http://127.0.0.1:" + std::to_string(refusing_.Port()) + "/feed");
        lstrcpynW(static_cast<_RSS_PROFILE_DATA*>(Profile()->lpProfileData)->szRssFeed, dead.c_str(), 2049);
        refused_ = "Invalid Exception (-2146697212)\nThe feed's server refused the connection: " + Utf16ToUtf8(dead);
    }
    void WaitForTheUpdate() { ASSERT_TRUE(PumpingWait([&] { return !UpdateRunning(lpData_); }, 10000)); }
    std::string Noted() {
        std::lock_guard<std::mutex> lock(lpData_->stripsLock);
        return Utf16ToUtf8(lpData_->szLastUpdateFailure);
    }

    testsupport::RefusingPort refusing_;
    std::string refused_;
    std::vector<std::string> shown_;
    testsupport::ScopedMessageBoxResponder record_{[this](std::u16string_view, std::u16string_view text, UINT) {
        shown_.push_back(Utf16ToUtf8(text));
        return IDOK;
    }};
};

}  // namespace

TEST_F(UpdateReasons, OnlyAnUpdateTheUserAskedForShowsItsFailure) {
    // The hourly timer: nobody is there to ask, so nobody is told.
    HandleDockMessage(lpData_, WM_TIMER, UPDATE_TIMER_ID);
    WaitForTheUpdate();
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(Noted(), refused_) << "kept, both lines, for a later look";

    // "Update Now": one box, both lines.
    StartUpdate(lpData_, UpdateReason::Asked);
    WaitForTheUpdate();
    EXPECT_EQ(shown_, std::vector<std::string>{refused_});

    // An update that fills the list lets the note go.
    lstrcpynW(static_cast<_RSS_PROFILE_DATA*>(Profile()->lpProfileData)->szRssFeed,
              Utf8ToUtf16(server_.Url("/feed")).c_str(), 2049);
    Serve({"mon"});
    HandleDockMessage(lpData_, WM_TIMER, UPDATE_TIMER_ID);
    WaitForTheUpdate();
    EXPECT_EQ(Current(), "mon");
    EXPECT_EQ(Noted(), "");
    EXPECT_EQ(shown_.size(), 1u);
}

// Asking while an unattended update waits for a silent server makes that
// update the one asked for: its failure is shown, and no second one runs.
TEST_F(UpdateReasons, AskingDuringAnUnattendedUpdateShowsItsFailure) {
    testsupport::Reply silent;
    silent.behaviour = testsupport::Reply::Behaviour::StallSilently;
    server_.On("/feed", silent);
    lstrcpynW(static_cast<_RSS_PROFILE_DATA*>(Profile()->lpProfileData)->szRssFeed,
              Utf8ToUtf16(server_.Url("/feed")).c_str(), 2049);
    // The feed's overall limit, shortened to a second for the test.
    struct ShortLimit {
        ShortLimit() { platform::SetHttpTimeoutOverride(1000); }
        ~ShortLimit() { platform::SetHttpTimeoutOverride(0); }
    } shortLimit;
    HandleDockMessage(lpData_, WM_TIMER, UPDATE_TIMER_ID);
    ASSERT_TRUE(PumpingWait([&] { return server_.Hits("/feed") == 1; }, 10000));
    StartUpdate(lpData_, UpdateReason::Asked);
    WaitForTheUpdate();
    EXPECT_EQ(server_.Hits("/feed"), 1);
    EXPECT_EQ(shown_, std::vector<std::string>{"Invalid Exception (-2146697205)\nThe feed's server did not answer in "
                                               "time: " + server_.Url("/feed")});
    EXPECT_EQ(Noted(), "");
}
