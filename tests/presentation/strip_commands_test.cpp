// The name Save Image As proposes for the current strip.
#include <gtest/gtest.h>

#include <string>

#include "core/profiles.h"
#include "core/update_cycle.h"
#include "presentation/strip_commands.h"
#include "tests/support/scoped_overrides.h"
#include "tests/support/test_instance.h"

using namespace zandelle;

namespace {

constexpr std::int64_t kFriday = 1710504000;  // 2024-03-15 12:00 UTC

// Pins the time zone and the clock, so that the date in a proposed name is known. The helpers put
// one profile and its strips into the state, and Proposed reads the name back as UTF-8, the form
// in which its length matters.
class StripFileName : public ::testing::Test {
protected:
    // The list takes over p, and FreeProfiles clears the previous one first, so repeated calls
    // leave a single profile at index 0.
    void UseProfile(_PROFILE_DATA* p, const std::u16string& title) {
        lstrcpynW(p->szProfileTitle, title.c_str(), 500);
        FreeProfiles(lpData_);
        lpData_->profiles.Append(p);
        lpData_->iProfiles = 1;
        lpData_->iCurrentProfile = 0;
    }
    // A feed's strips, the second current, its picture a PNG held.
    void FeedStrips(const std::u16string& title) {
        UseProfile(CreateDefaultProfile(), title);
        FreeStrips(lpData_);
        for (const char16_t* page : {u"http://w.example/1", u"http://w.example/2"}) {
            auto* s = new _COMIC_DATA{};
            lstrcpynW(s->szComicLink, page, 2049);
            lstrcpynW(s->szImageFileName, u"strip.gif", 261);  // the bytes say otherwise
            AppendStrip(lpData_, s);
        }
        lpData_->iCurrentStrip = 1;
        // Names the strip that the held bytes belong to. It equals the current strip's link, which
        // ties the bytes to that strip.
        lstrcpynW(lpData_->szPictureStrip, u"http://w.example/2", 2049);
        // The PNG signature and some filler: enough to tell the format, though not a picture that
        // could be decoded.
        lpData_->stripFileBytes = "\x89PNG\r\n\x1a\n....";
    }
    std::string Proposed() { return Utf16ToUtf8(ProposeStripFileName(lpData_)); }

    // Declared before the instance, so the zone and the clock are in place before it is built and
    // until after it is destroyed.
    testsupport::ScopedLocalTimeZone zone_{"UTC"};
    testsupport::ScopedCurrentTime now_{kFriday};
    testsupport::TestInstance lpData_;
};

}  // namespace

TEST_F(StripFileName, TheProfileTitleTodayAndThePicturesFormat) {
    lstrcpynW(lpData_->szTitle, u"Zandelle", 500);
    const std::u16string longTitle(300, u'\u00E9');  // two bytes each
    struct Row {
        const char* what;
        std::u16string title;
        std::string expected;
    } rows[] = {
        {"as it is", u"Cat & Bird: daily", "Cat & Bird: daily 2024-03-15.png"},
        {"no folders, no control characters", u"AC/DC\tLive\u0085", "AC-DC-Live- 2024-03-15.png"},
        {"blanks around it go", u"  Cat  ", "Cat 2024-03-15.png"},
        {"no title: the docklet's", u" ", "Zandelle 2024-03-15.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FeedStrips(row.title);
        EXPECT_EQ(Proposed(), row.expected);
    }
    FeedStrips(longTitle);
    const std::string name = Proposed();
    // The title alone is 600 bytes. The date and extension take 15, which leaves at most 240
    // bytes, or 120 of these characters; the lower bound checks that the title is not cut far more
    // than needed.
    EXPECT_LE(name.size(), 255u) << "a file name's most";
    EXPECT_GT(name.size(), 250u);
    EXPECT_EQ(name.substr(name.size() - 15), " 2024-03-15.png");
}

// A dated profile's strip k is of the day k days before the list was made,
// whenever it is saved; without its picture the file name's extension is
// the format's.
TEST_F(StripFileName, ADatedStripHasItsOwnDay) {
    _PROFILE_DATA* p = CreateDefaultProfile();
    // Deleted through its real type before the pointer is replaced; the dated settings then take
    // its place together with the matching profile type.
    delete static_cast<_RSS_PROFILE_DATA*>(p->lpProfileData);
    auto* dated = new _GOCOMICS_PROFILE_DATA{};
    lstrcpynW(dated->szURLPattern, u"http://127.0.0.1:9/$[yyyy]$[mm]$[dd].gif", 2049);
    lstrcpynW(dated->szLinkPattern, u"http://127.0.0.1:9/$[yyyy]/$[mm]/$[dd]/", 2049);
    lstrcpynW(dated->szFileNamePattern, u"cb$[yy]$[mm]$[dd].gif", 261);
    dated->iDays = 5;
    p->iProfileType = PROFILE_TYPE_GOCOMICS;
    p->lpProfileData = dated;
    UseProfile(p, u"Cat & Bird");
    // Called directly, so the list is made on this thread while the clock still says the 15th.
    UpdateWorkerProc(lpData_);
    // Moving the clock tells the list's day from the day of saving. Strip 2 must be of 15 - 2 = 13
    // March; counted from the new day it would be the 14th.
    now_.Set(kFriday + 86400);  // saved the day after
    ASSERT_TRUE(MakeStripCurrent(lpData_, 2, nullptr));
    EXPECT_EQ(Proposed(), "Cat & Bird 2024-03-13.gif");
    ASSERT_TRUE(MakeStripCurrent(lpData_, 0, nullptr));
    EXPECT_EQ(Proposed(), "Cat & Bird 2024-03-15.gif");
}
