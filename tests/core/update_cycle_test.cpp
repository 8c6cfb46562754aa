// Which strip an update makes current: the one last current while the new
// list still holds it and no newer strip came, else the newest; and what the
// profile notes of it for the next update and the next start; which
// updates show their failures and which keep them for later.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/profile_health.h"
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

namespace {

// The profile's feed on the test server, "now" fixed and local time UTC;
// a box would fail the test.
class UpdateHealth : public UpdateCycle {
protected:
    void SetUp() override {
        UpdateCycle::SetUp();
        lstrcpynW(Profile()->szProfileTitle, u"Cat and Bird", 500);
    }
    static constexpr std::int64_t kNow = 1797935000;  // 2026-12-22T10:23:20Z
    PROFILE_HEALTH Health() { return HealthOfProfile(lpData_, *Profile()); }
    void Update() { UpdateWorkerProc(lpData_); }
    std::vector<std::string> Titles() {
        std::lock_guard<std::mutex> lock(lpData_->stripsLock);
        std::vector<std::string> titles;
        for (unsigned i = 0; i < lpData_->strips.Count(); ++i)
            titles.push_back(Utf16ToUtf8(lpData_->strips.Item(i)->szComicTitle));
        return titles;
    }
    void SetFeed(const std::string& address) {
        lstrcpynW(static_cast<_RSS_PROFILE_DATA*>(Profile()->lpProfileData)->szRssFeed, Utf8ToUtf16(address).c_str(),
                  2049);
    }
    testsupport::ScopedCurrentTime clock_{kNow};
    testsupport::ScopedLocalTimeZone zone_{"UTC"};
};

}  // namespace

// Failures in a row wait 5, 10, 20 and 40 minutes, then an hour (give or
// take the jitter); a success waits an hour and starts the count again.
TEST_F(UpdateHealth, FailuresBackOffAndASuccessReturnsToTheHour) {
    testsupport::RefusingPort refusing;
    const std::string dead = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/feed";
    SetFeed(dead);
    const std::int64_t waits[] = {300, 600, 1200, 2400, 3600, 3600};
    for (std::size_t i = 0; i < std::size(waits); ++i) {
        SCOPED_TRACE("failure " + std::to_string(i + 1));
        clock_.Set(kNow + static_cast<std::int64_t>(i) * 10000);
        Update();
        const PROFILE_HEALTH h = Health();
        EXPECT_EQ(h.result, UpdateResult::Failed);
        EXPECT_EQ(h.iLastTry, kNow + static_cast<std::int64_t>(i) * 10000);
        EXPECT_EQ(h.iLastSuccess, 0);
        EXPECT_EQ(h.iFailures, static_cast<int>(i) + 1);
        EXPECT_EQ(h.szReason, u"connection refused");
        EXPECT_EQ(Utf16ToUtf8(h.szMessage), "The feed's server refused the connection: " + dead);
        if (waits[i] == 3600) {
            EXPECT_GE(h.iNextTry - h.iLastTry, 3600 - UPDATE_JITTER);
            EXPECT_LE(h.iNextTry - h.iLastTry, 3600 + UPDATE_JITTER);
        } else {
            EXPECT_EQ(h.iNextTry - h.iLastTry, waits[i]);
        }
    }
    EXPECT_EQ(Utf16ToUtf8(HealthToolTip(*Profile(), Health(), kNow + 50000)),
              "Cat and Bird: update failed at 00:16 (connection refused)")
        << "nothing to show yet, and the day left out for today";

    SetFeed(server_.Url("/feed"));
    Serve({"mon", "sun"});
    clock_.Set(kNow + 60000);
    Update();
    const PROFILE_HEALTH h = Health();
    EXPECT_EQ(h.result, UpdateResult::Ok);
    EXPECT_EQ(h.iFailures, 0);
    EXPECT_EQ(h.iLastSuccess, kNow + 60000);
    EXPECT_EQ(h.iStatus, 200);
    EXPECT_EQ(h.iItems, 2);
    EXPECT_EQ(h.iStrips, 2);
    EXPECT_TRUE(h.szMessage.empty());
    EXPECT_GE(h.iNextTry - h.iLastTry, 3600 - UPDATE_JITTER);
    EXPECT_LE(h.iNextTry - h.iLastTry, 3600 + UPDATE_JITTER);
}

// A server that asks for a pause gets it, in seconds or until a date, but
// never longer than a day; without Retry-After the back-off holds.
TEST_F(UpdateHealth, RetryAfterPutsTheNextTryWhereTheServerAsks) {
    struct Row {
        const char* what;
        int status;
        std::string retryAfter;  // empty: none sent
        std::int64_t wait;
    } rows[] = {
        {"503, seconds", 503, "7200", 7200},
        {"429, an HTTP date half an hour on", 429, "Tue, 22 Dec 2026 10:53:20 GMT", 1800},
        {"more than a day: a day", 503, "1000000", 86400},
        {"503 without it: the back-off", 503, "", 300},
        {"404 with it: the back-off", 404, "7200", 300},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::Reply reply;
        reply.Status(row.status).Body("busy");
        if (!row.retryAfter.empty()) reply.Header("Retry-After", row.retryAfter);
        // Each row a feed of its own, so each is its first failure.
        const std::string path = "/feed" + std::to_string(++n);
        server_.On(path, reply);
        SetFeed(server_.Url(path));
        Update();
        const PROFILE_HEALTH h = Health();
        EXPECT_EQ(h.result, UpdateResult::Failed);
        EXPECT_EQ(h.iStatus, row.status);
        EXPECT_EQ(h.iNextTry - kNow, row.wait);
    }
}

// A feed that has not changed answers 304 to the validators of the list
// shown; the list stays and the update counts as a success. A failure
// leaves the list shown too.
TEST_F(UpdateHealth, NotModifiedAndFailuresKeepTheListShown) {
    // The first answer carries validators.
    std::string feed = "<rss><channel>";
    for (const char* day : {"mon", "sun"})
        feed += std::string("<item><title>") + day + "</title><link>http://w.example/" + day +
                "</link><description>&lt;img src=\"" + server_.Url(std::string("/") + day + ".png") +
                "\"&gt;</description></item>";
    feed += "</channel></rss>";
    server_.On("/feed", testsupport::Reply()
                            .Header("ETag", "\"v1\"")
                            .Header("Last-Modified", "Mon, 21 Dec 2026 06:00:00 GMT")
                            .Body(feed));
    Update();
    ASSERT_EQ(Titles(), (std::vector<std::string>{"mon", "sun"}));

    server_.On("/feed", testsupport::Reply().Status(304));
    clock_.Set(kNow + 3600);
    Update();
    const std::vector<testsupport::RecordedRequest> requests = server_.Requests("/feed");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("If-None-Match"), std::nullopt) << "nothing to revalidate at first";
    EXPECT_EQ(requests[1].Header("If-None-Match"), "\"v1\"");
    EXPECT_EQ(requests[1].Header("If-Modified-Since"), "Mon, 21 Dec 2026 06:00:00 GMT");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"mon", "sun"}));
    EXPECT_EQ(Current(), "mon");
    PROFILE_HEALTH h = Health();
    EXPECT_EQ(h.result, UpdateResult::NotModified);
    EXPECT_EQ(h.iStatus, 304);
    EXPECT_EQ(h.iStrips, 2);
    EXPECT_EQ(h.iItems, 2) << "the items of the answer the list was made from";
    EXPECT_EQ(h.iLastSuccess, kNow + 3600);

    server_.On("/feed", testsupport::Reply().Status(500).Body("oops"));
    clock_.Set(kNow + 7200);
    Update();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"mon", "sun"}));
    EXPECT_EQ(Current(), "mon");
    h = Health();
    EXPECT_EQ(h.result, UpdateResult::Failed);
    EXPECT_EQ(h.iLastSuccess, kNow + 3600);
    EXPECT_EQ(Utf16ToUtf8(HealthToolTip(*Profile(), h, kNow + 7200)),
              "Cat and Bird: update failed at 12:23 (500 Internal Server Error); showing the strips of 11:23");
    EXPECT_EQ(Utf16ToUtf8(HealthLine(0, *Profile(), h)),
              "0 title=Cat and Bird last-try=2026-12-22T12:23:20Z last-success=2026-12-22T11:23:20Z result=failed "
              "status=500 items=2 strips=2 next-try=2026-12-22T12:28:20Z message=The feed's server answered 500 "
              "Internal Server Error: " + server_.Url("/feed"));
}

// A pause the server asked for holds for the updates nobody asked for
// (a restart, the timer) until it is over; "Update Now" goes ahead.
TEST_F(UpdateHealth, OnlyTheUserCutsAServersPauseShort) {
    server_.On("/feed", testsupport::Reply().Status(503).Header("Retry-After", "7200").Body("busy"));
    Update();
    ASSERT_EQ(Health().iNextTry, kNow + 7200);
    Serve({"mon"});
    clock_.Set(kNow + 3600);
    Update();
    EXPECT_EQ(server_.Hits("/feed"), 1) << "an hour into a two-hour pause";
    EXPECT_EQ(Health().iNextTry, kNow + 7200);
    lpData_->updateReason = UpdateReason::Asked;
    Update();
    EXPECT_EQ(server_.Hits("/feed"), 2);
    EXPECT_EQ(Health().result, UpdateResult::Ok);
    EXPECT_EQ(Current(), "mon");
}
