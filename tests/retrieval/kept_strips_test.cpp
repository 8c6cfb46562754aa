// The kept folder: the profile's key, its list and health files, its
// pictures and the trim, in a cache folder of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/docklet_state.h"
#include "retrieval/kept_strips.h"
#include "tests/support/scoped_overrides.h"

using namespace zandelle;
namespace fs = std::filesystem;

namespace {

// 15 March 2024, 12:00 UTC.
constexpr std::int64_t kMarch15 = 1710504000;
// One day in seconds, the unit of the test clock and of the stored times.
constexpr std::int64_t kDay = 24 * 3600;
// Sixteen lowercase hex digits, the form KeptProfileKey produces. The key is also the name of the
// profile's folder.
const std::u16string kKey = u"0123456789abcdef";
// Stands for a second profile, to show that the folders are kept apart and that trimming covers
// both.
const std::u16string kOtherKey = u"fedcba9876543210";

// Reads in binary so that contents compare byte for byte. A file that cannot be opened reads as an
// empty string.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// The temporary stream is closed at the end of the statement, so the text is in the file before
// the next call looks at it. An existing file is overwritten; the folder must already exist.
void WriteAll(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::unique_ptr<_COMIC_DATA> MakeStrip(std::u16string_view title, std::u16string_view image, std::u16string_view link,
                                       std::u16string_view file, std::u16string_view hover) {
    auto s = std::make_unique<_COMIC_DATA>();
    // Each size counts the terminating zero, so the fields hold 500, 2048, 2048, 260 and 1024
    // characters. The views are copied into strings first because a view need not end in a zero,
    // which lstrcpynW relies on.
    lstrcpynW(s->szComicTitle, std::u16string(title).c_str(), 501);
    lstrcpynW(s->szImageURL, std::u16string(image).c_str(), 2049);
    lstrcpynW(s->szComicLink, std::u16string(link).c_str(), 2049);
    lstrcpynW(s->szImageFileName, std::u16string(file).c_str(), 261);
    lstrcpynW(s->szHoverText, std::u16string(hover).c_str(), 1025);
    return s;
}

// Gives each test an empty cache folder and a clock that stands still until the test moves it, so
// ages and the order of use are exact.
class Kept : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time in separate
        // processes out of each other's folder.
        cache_ = fs::temp_directory_path() / ("zandelle-kept-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run could carry the same process id, so it is cleared before
        // use.
        fs::remove_all(cache_);
        fs::create_directories(cache_);
        // The kept folder is looked up under XDG_CACHE_HOME, so this has to be set before any call
        // that reads or writes kept files.
        setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
    }
    void TearDown() override {
        fs::remove_all(cache_);
        // The variable belongs to the whole process, so it must not go on naming a folder that has
        // been removed.
        unsetenv("XDG_CACHE_HOME");
    }
    fs::path KeptPath() const { return cache_ / "ZandelleDocklet" / "kept"; }
    fs::path ProfilePath(const std::u16string& key = kKey) const { return KeptPath() / Utf16ToUtf8(key); }
    // The picture files of a profile's folder (neither the list, the health
    // nor the uses).
    std::vector<fs::path> Pictures(const std::u16string& key = kKey) const {
        std::vector<fs::path> out;
        // Iterating over a missing folder would throw; a profile with nothing kept has no
        // pictures.
        if (!fs::is_directory(ProfilePath(key))) return out;
        for (const auto& e : fs::directory_iterator(ProfilePath(key))) {
            const std::string name = e.path().filename().string();
            if (name != "list" && name != "health" && name != "uses") out.push_back(e.path());
        }
        return out;
    }
    // This is not a neutral look: a successful load counts as a use at the current test time and
    // so changes what a later trim removes. The order of these checks therefore matters in the
    // trim tests.
    bool HasPicture(const std::u16string& url, const std::u16string& key = kKey) {
        std::string bytes;
        return LoadKeptPicture(key, url, &bytes);
    }

    fs::path cache_;
    // Starts at noon on 15 March; tests move it with Set.
    testsupport::ScopedCurrentTime now_{kMarch15};
};

}  // namespace

TEST_F(Kept, TheFolderIsBesideTheDownloads) {
    EXPECT_EQ(Utf16ToUtf8(KeptFolder()), (cache_ / "ZandelleDocklet" / "kept").string());
}

TEST_F(Kept, AListWithAwkwardFieldsComesBackExactly) {
    KEPT_LIST list;
    list.iListTime = -kMarch15;  // a negative time reads back too
    // Holds quotes and a backslash, so the validator too must come through the file's escaping
    // unchanged.
    list.szETag = "W/\"5e1-\\x\"";
    list.szLastModified = "Fri, 15 Mar 2024 10:00:00 GMT";
    // Line ends, tabs, backslashes, escapes' look-alikes, a character
    // beyond the BMP, a lone surrogate, empty fields and full ones.
    list.strips.push_back(MakeStrip(u"Two\nlines\r\nand a\ttab", u"http://127.0.0.1/a\\b.png", u"", u"",
                                    u"\\n is not a line end; \U0001F600 \xD800 lone"));
    // Fills every field to its limit; the hover text is 1022 units plus a surrogate pair, 1024 in
    // all. A limit off by one, or one that counted the UTF-8 bytes of the accented title, would
    // refuse or shorten this strip.
    list.strips.push_back(MakeStrip(std::u16string(500, u'\u00e9'), std::u16string(2048, u'u'),
                                    std::u16string(2048, u'l'), std::u16string(260, u'f'),
                                    std::u16string(1022, u'h') + u"\U0001F600"));
    // Fills the list up to MAX_STRIPS, the longest that may be saved.
    while (list.strips.size() < static_cast<std::size_t>(MAX_STRIPS))
        list.strips.push_back(MakeStrip(u"Strip " + Utf8ToUtf16(std::to_string(list.strips.size())), u"http://x/i",
                                        u"http://x/p", u"i.gif", u""));
    ASSERT_TRUE(SaveKeptList(kKey, list));
    // The file begins with its format name and version, which the reader insists on.
    EXPECT_EQ(ReadAll(ProfilePath() / "list").rfind("zandelle-kept-list 1\n", 0), 0u);

    KEPT_LIST back;
    ASSERT_TRUE(LoadKeptList(kKey, &back));
    EXPECT_EQ(back.iListTime, list.iListTime);
    EXPECT_EQ(back.szETag, list.szETag);
    EXPECT_EQ(back.szLastModified, list.szLastModified);
    // The loop indexes both lists, so unequal lengths have to end the test here.
    ASSERT_EQ(back.strips.size(), list.strips.size());
    for (std::size_t i = 0; i < list.strips.size(); ++i) {
        SCOPED_TRACE(i);
        const _COMIC_DATA &a = *list.strips[i], &b = *back.strips[i];
        EXPECT_EQ(WideView(b.szComicTitle), WideView(a.szComicTitle));
        EXPECT_EQ(WideView(b.szImageURL), WideView(a.szImageURL));
        EXPECT_EQ(WideView(b.szComicLink), WideView(a.szComicLink));
        EXPECT_EQ(WideView(b.szImageFileName), WideView(a.szImageFileName));
        EXPECT_EQ(WideView(b.szHoverText), WideView(a.szHoverText));
        // One differing strip is enough to report; going on could repeat the failure for every
        // strip of a full list.
        if (HasFailure()) break;
    }

    // A profile with nothing kept, and a list too long to be one.
    EXPECT_FALSE(LoadKeptList(kOtherKey, &back));
    // The variable still held the full list from the load above, so this shows that a failed load
    // empties it.
    EXPECT_TRUE(back.strips.empty());
    // Brings the list to MAX_STRIPS + 1, which is refused before the file already there is
    // touched.
    list.strips.push_back(MakeStrip(u"one too many", u"", u"", u"", u""));
    EXPECT_FALSE(SaveKeptList(kKey, list));
    EXPECT_TRUE(LoadKeptList(kKey, &back)) << "the old list stays";
}

TEST_F(Kept, HealthComesBackExactly) {
    // Each result is stored as a word in the file, so every value needs its own round trip.
    for (UpdateResult result : {UpdateResult::None, UpdateResult::Ok, UpdateResult::NotModified, UpdateResult::Failed}) {
        SCOPED_TRACE(static_cast<int>(result));
        PROFILE_HEALTH health;
        // The three times, and below them the four numbers, all differ from one another, so two
        // fields swapped in writing or reading would show.
        health.iLastTry = kMarch15;
        health.iLastSuccess = kMarch15 - kDay;
        health.iNextTry = kMarch15 + 3600;
        health.result = result;
        health.iStatus = 503;
        health.iItems = 20;
        health.iStrips = 19;
        health.iFailures = 4;
        // A line break, backslashes in front of digits and letters, and a character beyond the BMP
        // must all survive the one-line form in the file.
        health.szMessage = u"WinHttpReceiveResponse Error\nThe feed's server said \\503\\: http://127.0.0.1/\U0001F600";
        health.szReason = u"service unavailable";
        ASSERT_TRUE(SaveKeptHealth(kKey, health));
        PROFILE_HEALTH back;
        ASSERT_TRUE(LoadKeptHealth(kKey, &back));
        EXPECT_EQ(back.iLastTry, health.iLastTry);
        EXPECT_EQ(back.iLastSuccess, health.iLastSuccess);
        EXPECT_EQ(back.iNextTry, health.iNextTry);
        EXPECT_EQ(back.result, health.result);
        EXPECT_EQ(back.iStatus, health.iStatus);
        EXPECT_EQ(back.iItems, health.iItems);
        EXPECT_EQ(back.iStrips, health.iStrips);
        EXPECT_EQ(back.iFailures, health.iFailures);
        EXPECT_EQ(back.szMessage, health.szMessage);
        EXPECT_EQ(back.szReason, health.szReason);
    }
}

// What is read back may have been written by anyone: a file that does not
// read as ours counts as nothing kept.
TEST_F(Kept, FilesThatAreNotOursAreRefused) {
    // The second strip has a hover text and the first has none; the row that removes a field
    // relies on that text.
    KEPT_LIST list;
    list.iListTime = kMarch15;
    list.strips.push_back(MakeStrip(u"A", u"http://x/a.png", u"http://x/a", u"a.png", u""));
    list.strips.push_back(MakeStrip(u"B", u"http://x/b.png", u"http://x/b", u"b.png", u"hover"));
    ASSERT_TRUE(SaveKeptList(kKey, list));
    PROFILE_HEALTH health;
    health.result = UpdateResult::Failed;
    ASSERT_TRUE(SaveKeptHealth(kKey, health));
    // Each row below is one of these two good texts with a single thing changed, so a refusal can
    // be put down to that change.
    const std::string goodList = ReadAll(ProfilePath() / "list"), goodHealth = ReadAll(ProfilePath() / "health");
    // Changes the first occurrence only, in its own copy. If the text to replace is missing, the
    // test fails instead of carrying on with an unaltered good file.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // The count line and the number of strip lines agree at 901, so only the length of the list is
    // wrong.
    std::string tooMany = "zandelle-kept-list 1\ntime 0\netag \nlast-modified \nstrips 901\n";
    for (int i = 0; i < 901; ++i) tooMany += "strip t\ti\tl\tf\th\n";
    tooMany += "end\n";

    // Two rows concern times: 99999999999999999999 does not fit in 64 bits, while
    // -9223372036854775807 does fit and is refused for its size. In the validator row the file
    // holds the escapes \r\n, which would decode into a real line break. The failure count
    // 2147483647 is the largest 32-bit int, so adding one would overflow.
    struct Row {
        const char* what;
        const char* file;
        std::string text;
    } rows[] = {
        {"another format", "list", replaced(goodList, "zandelle-kept-list 1", "zandelle-kept-list 2")},
        {"no format line", "list", goodList.substr(goodList.find('\n') + 1)},
        {"a title longer than its field", "list", replaced(goodList, "strip A\t", "strip " + std::string(501, 'A') + "\t")},
        {"a file name longer than its field", "list", replaced(goodList, "\ta.png\t", "\t" + std::string(261, 'a') + "\t")},
        {"more strips than a list holds", "list", tooMany},
        {"fewer strips than counted", "list", replaced(goodList, "strips 2", "strips 3")},
        {"a strip short of a field", "list", replaced(goodList, "\thover", "")},
        {"a time that is no number", "list", replaced(goodList, "time 1710504000", "time 17105x")},
        {"a time beyond 64 bits", "list", replaced(goodList, "time 1710504000", "time 99999999999999999999")},
        {"an unknown escape", "list", replaced(goodList, "strip A", "strip \\qA")},
        {"broken UTF-8", "list", replaced(goodList, "strip A", "strip \xC3(")},
        {"cut short", "list", goodList.substr(0, goodList.size() - 4)},
        {"more after the end", "list", goodList + "strip x\tx\tx\tx\tx\n"},
        {"an unknown line", "list", replaced(goodList, "etag ", "color red\netag ")},
        {"an empty file", "list", ""},
        {"a validator that would start another request header", "list",
         replaced(goodList, "etag ", "etag \"v1\"\\r\\nCookie: x")},
        {"a validator with a NUL", "list", replaced(goodList, "etag ", "etag v\\u0000")},
        {"a time far beyond any calendar", "list", replaced(goodList, "time 1710504000", "time -9223372036854775807")},
        {"failures past counting", "health", replaced(goodHealth, "failures 0", "failures 2147483647")},
        {"an unknown result", "health", replaced(goodHealth, "result failed", "result great")},
        {"a count that is no number", "health", replaced(goodHealth, "items 0", "items many")},
        {"a negative count", "health", replaced(goodHealth, "failures 0", "failures -1")},
        {"a status beyond its range", "health",
         replaced(goodHealth, "status 0", "status 9999999999999999999999")},
        {"health cut short", "health", goodHealth.substr(0, goodHealth.find("reason"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteAll(ProfilePath() / row.file, row.text);
        KEPT_LIST back;
        // The results are filled with old values first, so the checks prove that a refused file
        // also clears whatever the caller passed in.
        back.strips.push_back(MakeStrip(u"stale", u"", u"", u"", u""));
        back.szETag = "stale";
        PROFILE_HEALTH healthBack;
        healthBack.iFailures = 9;
        if (std::string(row.file) == "list") {
            EXPECT_FALSE(LoadKeptList(kKey, &back));
            EXPECT_TRUE(back.strips.empty());
            EXPECT_TRUE(back.szETag.empty());
        } else {
            EXPECT_FALSE(LoadKeptHealth(kKey, &healthBack));
            EXPECT_EQ(healthBack.iFailures, 0);
        }
        // Both good files are written back, so a row never meets the damage of the one before.
        WriteAll(ProfilePath() / "list", goodList);
        WriteAll(ProfilePath() / "health", goodHealth);
    }
    KEPT_LIST back;
    // Shows that the refusals came from the altered texts and not from the way the test puts files
    // in place.
    EXPECT_TRUE(LoadKeptList(kKey, &back)) << "the good file reads";

    // A key that is not one of ours names no folder.
    for (const std::u16string key : {u"", u"..", u"../../../../tmp", u"0123456789ABCDEF", u"0123456789abcde"}) {
        SCOPED_TRACE(Utf16ToUtf8(key));
        // A key must be exactly 16 lowercase hex digits, so the uppercase key and the 15-digit one
        // fail just as the empty one and the paths do. Because the key becomes a folder name, this
        // is what keeps writes inside the kept folder.
        EXPECT_FALSE(SaveKeptList(key, list));
        EXPECT_FALSE(KeepPicture(key, u"http://x/a.png", "bytes"));
    }
}

TEST_F(Kept, TheKeyFollowsTheRetrievalFieldsAlone) {
    // Value-initialised, so the fields not set below are empty or zero, and each row's change
    // really differs from the start.
    _RSS_PROFILE_DATA rss{};
    lstrcpynW(rss.szRssFeed, u"http://127.0.0.1/feed.xml", 2049);
    lstrcpynW(rss.szItemElement, u"item", 101);
    lstrcpynW(rss.szTitleElement, u"title", 101);
    _PROFILE_DATA profile{};
    profile.iProfileType = PROFILE_TYPE_RSS;
    // The profile only points at this record, so rss has to outlive its use here.
    profile.lpProfileData = &rss;
    lstrcpynW(profile.szProfileTitle, u"My comic", 500);
    const std::u16string key = KeptProfileKey(profile);
    EXPECT_EQ(key.size(), 16u);
    EXPECT_EQ(key.find_first_not_of(u"0123456789abcdef"), std::u16string::npos);

    // Each row changes one thing on a fresh copy and says whether the key must stay the same. What
    // decides the retrieved strips changes the key; titles, icons, the background and the last
    // strip shown do not.
    struct Row {
        const char* what;
        std::function<void(_PROFILE_DATA*, _RSS_PROFILE_DATA*)> change;
        bool same;
    } rows[] = {
        {"the title", [](auto* p, auto*) { lstrcpynW(p->szProfileTitle, u"Renamed", 500); }, true},
        {"the background", [](auto* p, auto*) { lstrcpynW(p->szBackgroundImage, u"b.png", 270); }, true},
        {"the menu icon", [](auto* p, auto*) { lstrcpynW(p->szIconMenu, u"i.png", 270); }, true},
        {"the last strip", [](auto* p, auto*) { lstrcpynW(p->szLastStrip, u"http://x/", 2049); }, true},
        {"the feed", [](auto*, auto* r) { lstrcpynW(r->szRssFeed, u"http://127.0.0.1/other.xml", 2049); }, false},
        {"the item element", [](auto*, auto* r) { lstrcpynW(r->szItemElement, u"entry", 101); }, false},
        {"a field moved to the next",
         [](auto*, auto* r) {
             // "item" and "title" run together as "itemtitle", and so do "itemt" and "itle". The
             // key must differ all the same, so the border between two fields has to count in it.
             lstrcpynW(r->szItemElement, u"itemt", 101);
             lstrcpynW(r->szTitleElement, u"itle", 101);
         },
         false},
        {"the link element", [](auto*, auto* r) { lstrcpynW(r->szLinkElement, u"link", 101); }, false},
        {"the description element", [](auto*, auto* r) { lstrcpynW(r->szDescriptionElement, u"d", 101); }, false},
        {"the image expression", [](auto*, auto* r) { lstrcpynW(r->szRegExImageURL, u"src=\"(.*)\"", 501); }, false},
        {"the file name expression", [](auto*, auto* r) { lstrcpynW(r->szRegExImageFileName, u"/(\\w+)", 501); },
         false},
        {"the title's number", [](auto*, auto* r) { r->iTitleTagNum = 1; }, false},
        {"the link's number", [](auto*, auto* r) { r->iLinkTagNum = 1; }, false},
        {"the description's number", [](auto*, auto* r) { r->iDescriptionTagNum = 2; }, false},
        {"the title from an attribute", [](auto*, auto* r) { r->bTitleInAttribute = TRUE; }, false},
        {"the link from an attribute", [](auto*, auto* r) { r->bLinkInAttribute = TRUE; }, false},
        {"the description from an attribute", [](auto*, auto* r) { r->bDescriptionInAttribute = TRUE; }, false},
        {"the title's attribute", [](auto*, auto* r) { lstrcpynW(r->szTitleAttribute, u"name", 101); }, false},
        {"the link's attribute", [](auto*, auto* r) { lstrcpynW(r->szLinkAttribute, u"href", 101); }, false},
        {"the description's attribute", [](auto*, auto* r) { lstrcpynW(r->szDescriptionAttribute, u"v", 101); },
         false},
        {"the type", [](auto* p, auto*) { p->iProfileType = PROFILE_TYPE_GOCOMICS; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        _RSS_PROFILE_DATA rssCopy = rss;
        _PROFILE_DATA copy = profile;
        // The copied profile still points at the original record; without this, a row's change to
        // rssCopy would not reach the key.
        copy.lpProfileData = &rssCopy;
        row.change(&copy, &rssCopy);
        // The record behind the pointer is RSS data, which must not be read as the other type's
        // record, so the pointer is cleared once the type has changed.
        if (copy.iProfileType == PROFILE_TYPE_GOCOMICS) copy.lpProfileData = nullptr;
        EXPECT_EQ(KeptProfileKey(copy) == key, row.same);
    }

    // The second profile type has fields of its own, so it gets its own base key and its own list
    // of changes.
    _GOCOMICS_PROFILE_DATA dated{};
    lstrcpynW(dated.szURLPattern, u"http://127.0.0.1/%Y/%m/%d.gif", 2049);
    dated.iDays = 15;
    _PROFILE_DATA datedProfile{};
    datedProfile.iProfileType = PROFILE_TYPE_GOCOMICS;
    datedProfile.lpProfileData = &dated;
    const std::u16string datedKey = KeptProfileKey(datedProfile);
    const std::function<void(_GOCOMICS_PROFILE_DATA*)> datedChanges[] = {
        [](auto* d) { lstrcpynW(d->szURLPattern, u"http://127.0.0.1/%y%m%d.gif", 2049); },
        [](auto* d) { lstrcpynW(d->szLinkPattern, u"http://127.0.0.1/%Y", 2049); },
        [](auto* d) { lstrcpynW(d->szFileNamePattern, u"%y%m%d.gif", 261); },
        [](auto* d) { d->iDays = 14; },
    };
    for (const auto& change : datedChanges) {
        _GOCOMICS_PROFILE_DATA copy = dated;
        change(&copy);
        // Points at a copy that ends with this pass of the loop, so the pointer is only good for
        // the comparison that follows.
        datedProfile.lpProfileData = &copy;
        EXPECT_NE(KeptProfileKey(datedProfile), datedKey);
    }
    // The last copy is gone, so the pointer has to go back to the original before another key is
    // taken.
    datedProfile.lpProfileData = &dated;
    lstrcpynW(datedProfile.szProfileTitle, u"Daily", 500);
    EXPECT_EQ(KeptProfileKey(datedProfile), datedKey);
}

TEST_F(Kept, APictureIsFoundAgainUnderItsAddressOnly) {
    // The bytes include zeros in the middle. Taking the array's size less one drops only the
    // closing zero, where building the string from a pointer would stop at the first zero inside.
    const char raw[] = "\x89PNG\r\n\x1a\n\0\0\0 with a zero";
    const std::string bytes(raw, sizeof raw - 1);
    // The address contains ".." and a query; neither may shape a path, since the file's name is
    // only a hash.
    ASSERT_TRUE(KeepPicture(kKey, u"http://127.0.0.1/strips/../a.png?w=1", bytes));
    std::string back;
    ASSERT_TRUE(LoadKeptPicture(kKey, u"http://127.0.0.1/strips/../a.png?w=1", &back));
    EXPECT_EQ(back, bytes);
    // Only the query differs, yet it counts as another picture: the whole address identifies the
    // file.
    EXPECT_FALSE(LoadKeptPicture(kKey, u"http://127.0.0.1/strips/../a.png?w=2", &back));
    // The string still held the picture from the load before, so a miss has to clear it.
    EXPECT_TRUE(back.empty());
    // The same address under another profile's key finds nothing, because each profile has its own
    // folder.
    EXPECT_FALSE(LoadKeptPicture(kOtherKey, u"http://127.0.0.1/strips/../a.png?w=1", &back));
    // The file is named by the address's hash: nothing of the address is
    // in the folder's names.
    const auto pictures = Pictures();
    // The lines below read the first entry, so a different count must end the test.
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].filename().string().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(ReadAll(pictures[0]), bytes);
}

// Whatever another program planted in the kept folder is neither read
// nor written through.
TEST_F(Kept, WhatIsPlantedInTheKeptFolderIsNeverUsed) {
    // Lies inside the test's cache folder, so TearDown removes it, but outside the kept folder.
    const fs::path outside = cache_ / "outside";
    fs::create_directories(outside);
    WriteAll(outside / "victim", "precious");
    const std::u16string url = u"http://127.0.0.1/a.png";
    ASSERT_TRUE(KeepPicture(kKey, url, "picture"));
    const fs::path picture = Pictures().at(0);

    fs::remove(picture);
    fs::create_symlink(outside / "victim", picture);
    EXPECT_FALSE(HasPicture(url)) << "a link at the picture's name is not read";
    // Keeping the picture again has to replace the name itself. Opening the existing name for
    // writing would have followed the link and overwritten the victim file.
    ASSERT_TRUE(KeepPicture(kKey, url, "new picture"));
    EXPECT_EQ(ReadAll(outside / "victim"), "precious");
    EXPECT_FALSE(fs::is_symlink(picture)) << "the link was replaced";
    EXPECT_EQ(ReadAll(picture), "new picture");

    // A profile's folder, or the kept folder, that is a link is not used.
    fs::remove_all(ProfilePath());
    // The profile's folder is now a link, so any path built through it would end up in the outside
    // folder.
    fs::create_directory_symlink(outside, ProfilePath());
    // The test writes this one itself, which is why "health" is among the names expected at the
    // end.
    WriteAll(outside / "health", "zandelle-kept-health 1\n");
    EXPECT_FALSE(KeepPicture(kKey, url, "picture"));
    EXPECT_FALSE(SaveKeptHealth(kKey, PROFILE_HEALTH{}));
    PROFILE_HEALTH health;
    EXPECT_FALSE(LoadKeptHealth(kKey, &health));
    // Removes the link and not the folder it points to.
    fs::remove(ProfilePath());
    // The real kept folder is moved aside and a link to it takes its name, which tests the level
    // above the profile's folder.
    fs::rename(KeptPath(), cache_ / "kept-moved");
    fs::create_directory_symlink(cache_ / "kept-moved", KeptPath());
    // The other key has no folder yet, so keeping a picture would have to create one; the next
    // check shows that none was made behind the link.
    EXPECT_FALSE(KeepPicture(kOtherKey, url, "picture"));
    EXPECT_FALSE(fs::exists(cache_ / "kept-moved" / Utf16ToUtf8(kOtherKey)));
    EXPECT_EQ(ReadAll(outside / "victim"), "precious");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(outside)) names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"health", "victim"})) << "nothing was written there";
}

TEST_F(Kept, FilesUnusedTooLongGoAndTheirFolderWithThem) {
    ASSERT_TRUE(KeepPicture(kKey, u"http://x/old.png", "old"));
    // The other profile's folder holds nothing but this health file, so it empties as soon as that
    // file is too old.
    ASSERT_TRUE(SaveKeptHealth(kOtherKey, PROFILE_HEALTH{}));
    now_.Set(kMarch15 + 10 * kDay);
    ASSERT_TRUE(KeepPicture(kKey, u"http://x/new.png", "new"));
    // Keeping a picture trims the folder as well, so this shows that the trim at day 10 left the
    // first picture alone.
    EXPECT_EQ(Pictures().size(), 2u) << "ten days old is not too old";

    // The kept picture's own trim goes by the layer's clock.
    now_.Set(kMarch15 + 61 * kDay);
    ASSERT_TRUE(KeepPicture(kKey, u"http://x/newest.png", "newest"));
    // On day 61 this picture has gone unused for 61 days, past the limit. The one kept on day 10
    // is 51 days old and stays.
    EXPECT_FALSE(HasPicture(u"http://x/old.png"));
    // This load renews the picture: its last use is now day 61, on which the trims below depend.
    EXPECT_TRUE(HasPicture(u"http://x/new.png"));
    EXPECT_FALSE(fs::exists(ProfilePath(kOtherKey))) << "a folder left empty goes";

    // Loading it just now counted as a use: only what was not used goes.
    TrimKeptFolder(kMarch15 + 61 * kDay + KEPT_MAX_AGE_SECONDS);
    // An age of exactly KEPT_MAX_AGE_SECONDS is still kept. The test clock stands at day 61, so
    // this load does not move the last use any further.
    EXPECT_TRUE(HasPicture(u"http://x/new.png"));
    // One day more puts both remaining pictures past the limit, and the emptied folder goes with
    // them.
    TrimKeptFolder(kMarch15 + 62 * kDay + KEPT_MAX_AGE_SECONDS);
    EXPECT_FALSE(fs::exists(ProfilePath()));
    // The trim removes profile folders but leaves the kept folder itself, even when nothing is in
    // it.
    EXPECT_TRUE(fs::is_directory(KeptPath()));

    // Empty folders of ours go; a link to a folder, and what it names, stay.
    const fs::path outside = cache_ / "outside";
    fs::create_directories(outside);
    WriteAll(outside / "victim", "precious");
    fs::create_directories(ProfilePath());
    // The link is named like a valid key, so the trim meets it among the profile folders and must
    // neither enter nor remove it.
    fs::create_directory_symlink(outside, ProfilePath(kOtherKey));
    TrimKeptFolder(kMarch15 + 400 * kDay);
    EXPECT_FALSE(fs::exists(ProfilePath()));
    EXPECT_TRUE(fs::is_symlink(ProfilePath(kOtherKey)));
    EXPECT_EQ(ReadAll(outside / "victim"), "precious");
}

TEST_F(Kept, OverTheBoundTheLeastRecentlyUsedGoFirst) {
    // All the pictures have the same size, so only the order of use can decide which one goes.
    const std::string picture(1000, 'p');
    const std::u16string urls[] = {u"http://x/a.png", u"http://x/b.png", u"http://x/c.png", u"http://x/d.png"};
    // The first two pictures go to one profile and the third to the other, one second apart, so
    // the first is the oldest until it is loaded again.
    for (int i = 0; i < 3; ++i) {
        now_.Set(kMarch15 + i);
        ASSERT_TRUE(KeepPicture(i == 2 ? kOtherKey : kKey, urls[i], picture));
    }
    // Moves on before the load, so the first picture's use is later than both others and the
    // second becomes the oldest.
    now_.Set(kMarch15 + 10);
    EXPECT_TRUE(HasPicture(urls[0])) << "a picture shown again is recent";

    // Three pictures make 3000 bytes, over the bound of 2500; dropping one leaves 2000, so exactly
    // one has to go.
    TrimKeptFolder(kMarch15 + 11, 2500);
    EXPECT_TRUE(HasPicture(urls[0]));
    EXPECT_FALSE(HasPicture(urls[1])) << "the least recently used";
    EXPECT_TRUE(HasPicture(urls[2], kOtherKey)) << "the bound is over the whole kept folder";

    // Files of the folder that were never used, leftovers, go before any.
    WriteAll(ProfilePath() / "0000000000000000.new", std::string(1000, 'x'));
    // The leftover brings the pictures and itself back to 3000 bytes. It was written last, but as
    // it has no recorded use it goes first, and both pictures stay.
    TrimKeptFolder(kMarch15 + 12, 2500);
    EXPECT_FALSE(fs::exists(ProfilePath() / "0000000000000000.new"));
    EXPECT_TRUE(HasPicture(urls[0]));
    EXPECT_TRUE(HasPicture(urls[2], kOtherKey));

    // A bound of zero leaves room for nothing, however recent, so both profile folders are emptied
    // and removed.
    TrimKeptFolder(kMarch15 + 13, 0);
    EXPECT_FALSE(fs::exists(ProfilePath()));
    EXPECT_FALSE(fs::exists(ProfilePath(kOtherKey)));
}
