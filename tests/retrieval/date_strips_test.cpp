/*
 * Checks that a profile yields one strip per calendar day, counted back from a fixed clock, and
 * that tokens in its patterns are replaced correctly. The fixture builds a single profile under a
 * pinned time zone, clock and formatting locale. A test then adjusts the profile, clock or zone
 * and calls Run, which retrieves afresh and hands back the strips for comparison. The token tests
 * need none of this and call ReplaceToken directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/profiles.h"
#include "retrieval/date_strips.h"
#include "tests/support/scoped_overrides.h"
#include "tests/support/test_instance.h"

using namespace zandelle;

namespace {

// 15 March 2024, 12:00 UTC.
constexpr std::int64_t kMarch15 = 1710504000;

class DateStrips : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected titles, such as "Friday, 03/15/24", hold an English weekday and a
        // month-first date, so the locale must not come from the machine.
        SetFormattingLocale("C");
        auto* p = new _PROFILE_DATA{};
        p->iProfileType = PROFILE_TYPE_GOCOMICS;
        part_ = new _GOCOMICS_PROFILE_DATA{};
        // The count passed to lstrcpynW includes the terminating null, so 2049 leaves room for
        // 2048 characters.
        lstrcpynW(part_->szURLPattern, DEFAULT_URL_PATTERN, 2049);
        lstrcpynW(part_->szLinkPattern, DEFAULT_LINK_PATTERN, 2049);
        lstrcpynW(part_->szFileNamePattern, DEFAULT_FILE_NAME_PATTERN, 261);
        part_->iDays = 15;
        // part_ and the profile share one object, so a test that changes part_ before Run changes
        // what is retrieved.
        p->lpProfileData = part_;
        lpData_->profiles.Append(p);
        lpData_->iProfiles = 1;
        lpData_->iCurrentProfile = 0;
    }
    std::vector<_COMIC_DATA> Run() {
        // Strips from an earlier Run would otherwise be counted again, as the tests that loop over
        // rows call this several times on one state.
        FreeStrips(lpData_);
        EXPECT_FALSE(RetrieveDateStrips(lpData_, lpData_->profiles.Item(0)));
        std::vector<_COMIC_DATA> out;
        for (unsigned i = 0; i < lpData_->strips.Count(); ++i) out.push_back(*lpData_->strips.Item(i));
        return out;
    }
    testsupport::ScopedLocalTimeZone zone_{"UTC"};
    testsupport::ScopedCurrentTime now_{kMarch15};
    testsupport::TestInstance instance_;
    // Members are initialized in declaration order, so this must stay below instance_, which it is
    // converted from.
    _DOCKLET_STATE* const lpData_ = instance_;
    _GOCOMICS_PROFILE_DATA* part_ = nullptr;
};

std::string N(const WCHAR* s) { return Utf16ToUtf8(WideView(s)); }

}  // namespace

TEST_F(DateStrips, OneStripADayTodayFirst) {
    part_->iDays = 3;
    auto strips = Run();
    ASSERT_EQ(strips.size(), 3u);
    EXPECT_EQ(N(strips[0].szComicTitle), "Friday, 03/15/24");
    EXPECT_EQ(N(strips[1].szComicTitle), "Thursday, 03/14/24");
    EXPECT_EQ(N(strips[2].szComicTitle), "Wednesday, 03/13/24");
    EXPECT_EQ(N(strips[0].szImageFileName), "<comic_strip>240315.gif");
    EXPECT_EQ(N(strips[0].szImageURL), "http://images.ucomics.com/comics/<comic_strip>/2024/<comic_strip>240315.gif");
    EXPECT_EQ(N(strips[0].szComicLink), "http://www.gocomics.com/<comic_strip>/2024/03/15/");
    EXPECT_EQ(N(strips[2].szImageFileName), "<comic_strip>240313.gif");
}

// Zero and negative counts give no strips, 30 gives 30, and anything above MAX_STRIPS is cut to
// MAX_STRIPS.
TEST_F(DateStrips, DayCounts) {
    struct Row {
        int days;
        std::size_t strips;
    } rows[] = {{0, 0},
                {1, 1},
                {-5, 0},
                {30, 30},
                {MAX_STRIPS + 1, static_cast<std::size_t>(MAX_STRIPS)},
                {MAX_DAYS, static_cast<std::size_t>(MAX_STRIPS)},
                {1000000, static_cast<std::size_t>(MAX_STRIPS)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.days);
        part_->iDays = row.days;
        EXPECT_EQ(Run().size(), row.strips);
    }
}

TEST_F(DateStrips, AcrossDaylightSavingChangesADateCanRepeatOrGoMissing) {
    zone_.Set("Europe/Berlin");
    part_->iDays = 2;
    // With this pattern the file name is the bare date, so a skipped or repeated day shows up
    // directly.
    lstrcpynW(part_->szFileNamePattern, u"$[yyyy]-$[mm]-$[dd]", 261);
    struct Row {
        const char* what;
        std::int64_t now;
        const char* today;
        const char* yesterday;
    } rows[] = {
        // 00:30 summer time on 1 April: a day of seconds back is 23:30 winter time on 30 March.
        {"spring: 31 March is skipped", 1711924200, "2024-04-01", "2024-03-30"},
        // 23:30 winter time on 27 October: a day back is 00:30 summer time on the same date.
        {"autumn: 27 October shows twice", 1730068200, "2024-10-27", "2024-10-27"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        now_.Set(row.now);
        auto strips = Run();
        ASSERT_EQ(strips.size(), 2u);
        EXPECT_EQ(N(strips[0].szImageFileName), row.today);
        EXPECT_EQ(N(strips[1].szImageFileName), row.yesterday);
    }
}

TEST(ReplaceToken, ReplacesLeftToRightWithoutRescanning) {
    struct Row {
        const char* what;
        const char16_t* token;
        const char16_t* replacement;
        const char16_t* source;
        int capacity;
        std::u16string result;
    } rows[] = {
        {"every occurrence", u"$[dd]", u"15", u"a$[dd]b$[dd]", 64, u"a15b15"},
        {"no occurrence copies the source", u"$[dd]", u"15", u"plain", 64, u"plain"},
        {"a token in capitals is not the token", u"$[dd]", u"15", u"$[DD]", 64, u"$[DD]"},
        {"$[yy] does not occur inside $[yyyy]", u"$[yy]", u"24", u"$[yyyy]/$[yy]", 64, u"$[yyyy]/24"},
        {"the replacement is not searched again", u"ab", u"ab", u"aab", 64, u"aab"},
        {"bounded by the capacity", u"x", u"long", u"xxxx", 8, u"longlon"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WCHAR out[64];
        // The capacity counts the terminating null: four "x" would grow to 16 characters, but a
        // capacity of 8 keeps the first 7, "longlon". No row may give more than the 64 that out
        // holds.
        ReplaceToken(row.token, row.replacement, row.source, out, row.capacity);
        EXPECT_EQ(std::u16string(out), row.result);
    }
}
