// Which strip an update makes current: the one last current while the new
// list still holds it and no newer strip came, else the newest; and what the
// profile notes of it for the next update and the next start.
#include <gtest/gtest.h>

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
