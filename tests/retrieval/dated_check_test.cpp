// The trial run of a date-pattern profile against a server on 127.0.0.1:
// what it requests for today and yesterday, and how it tells each answer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "retrieval/profile_check.h"
#include "retrieval/strip_download.h"
#include "tests/support/http_server.h"
#include "tests/support/loopback_only.h"
#include "tests/support/scoped_overrides.h"

using namespace zandelle;
using testsupport::HttpTestServer;
using testsupport::Reply;

namespace {

// 15 March 2024, 12:00 UTC: today is a Friday, yesterday a Thursday.
constexpr std::int64_t kMarch15 = 1710504000;

// Replaces from left to right and resumes after the text just put in, so a "to" that contains
// "from" is not replaced again. "from" must not be empty: it would be found at every position and
// the loop would not end.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
    return s;
}

// Fixes what the expected texts depend on: the clock, the time zone and the locale. The members
// are constructed before SetUp runs, so zone and clock are already in place when a test builds its
// first pattern.
class DatedCheck : public ::testing::Test {
protected:
    void SetUp() override {
        ConfineToLoopback();
        // Day names in English and a date written as 03/15/24 are those of the C locale.
        SetFormattingLocale("C");
    }
    // Runs the check on the calling thread with a profile built in memory, and gives its whole
    // text as UTF-8 for comparison with narrow literals.
    std::string Check(const std::string& pattern, const std::string& file, int days,
                      const std::atomic<bool>* pbStop = nullptr) {
        _GOCOMICS_PROFILE_DATA dated{};
        // The count given to lstrcpynW includes the terminating zero: 2049 admits 2048 characters,
        // 261 admits 260.
        lstrcpynW(dated.szURLPattern, Utf8ToUtf16(pattern).c_str(), 2049);
        lstrcpynW(dated.szLinkPattern, u"http://127.0.0.1/page/$[yyyy]/$[mm]/$[dd]/", 2049);
        lstrcpynW(dated.szFileNamePattern, Utf8ToUtf16(file).c_str(), 261);
        dated.iDays = days;
        return Utf16ToUtf8(CheckDatedProfile(&dated, pbStop));
    }

    // The zone matters to the date: at UTC+12 the same instant would already be 16 March.
    testsupport::ScopedLocalTimeZone zone_{"UTC"};
    testsupport::ScopedCurrentTime now_{kMarch15};
    HttpTestServer server_;
};

// Closes the expected text in each row, whatever the two days answered.
constexpr const char* kHint =
    "\nA strip whose picture cannot be had shows the not-found picture: compare the image URL pattern with the "
    "address of a strip that opens in a browser.";

}  // namespace

// The rows share one server, so the hit counts read after the loop are sums over all the rows.
TEST_F(DatedCheck, TellsEachDaysAnswerAndWhatTheDockletWouldShow) {
    // The six bytes of "GIF89a" and 31,476 more make the 31,482 bytes of the first row.
    // Yesterday's address gets no reply of its own and so answers 404.
    server_.On("/strips/2024-03-15.gif",
               Reply().Header("Content-Type", "image/gif").Body("GIF89a" + std::string(31476, 'x')));
    // The page is 21 bytes long. Its type is expected as text/html, without the charset.
    server_.On("/page", Reply().Header("Content-Type", "text/html; charset=utf-8").Body("<html>no strip</html>"));
    // Declared outside the rows so that it lives until the last of them has run.
    testsupport::RefusingPort refusing;
    const std::string closed = "http://127.0.0.1:" + std::to_string(refusing.Port());
    const std::string refused =
        "The server refused the connection: check the host and port in the image URL pattern, or try again later.";
    const std::string noScheme =
        "The address has no usable scheme or host: the image URL pattern must begin with http:// or https:// and "
        "name a server.";
    struct Row {
        const char* what;
        std::string pattern;  // @ stands for the server's address
        std::string file;
        // The values cover the wordings of the last sentence: 0 shows no strip, 1 is singular, 7
        // is plural, and 5000 is lowered to 900.
        int days;
        std::string expected;
    } rows[] = {
        {"today's picture is there, yesterday's is not", "@/strips/$[yyyy]-$[mm]-$[dd].gif", "$[yy]$[mm]$[dd].gif",
         7,
         "Today (Friday, 03/15/24): @/strips/2024-03-15.gif\nHTTP 200, 31,482 bytes (image/gif)\n"
         "Yesterday (Thursday, 03/14/24): @/strips/2024-03-14.gif\nHTTP 404 Not Found\n"
         "The docklet would show 7 strips, today's first." + std::string(kHint)},
        {"the query is not asked for; an error page is no picture; a name that cannot be a file is told",
         "@/page?day=$[dd]", "<comic>$[dd].gif", 1,
         "Today (Friday, 03/15/24): @/page?day=15\nHTTP 200, 21 bytes (text/html): no picture\n"
         "The file name \"<comic>15.gif\" cannot be used (it is empty or holds one of / \\ < > : \" | ? * or a "
         "control character), so the docklet would not save the picture: change the file name pattern.\n"
         "Yesterday (Thursday, 03/14/24): @/page?day=14\nHTTP 200, 21 bytes (text/html): no picture\n"
         "The file name \"<comic>14.gif\" cannot be used (it is empty or holds one of / \\ < > : \" | ? * or a "
         "control character), so the docklet would not save the picture: change the file name pattern.\n"
         "The docklet would show 1 strip, today's." + std::string(kHint)},
        {"a closed port; no day to show", closed + "/$[dd].gif", "$[dd].gif", 0,
         "Today (Friday, 03/15/24): " + closed + "/15.gif\n" + refused + "\nYesterday (Thursday, 03/14/24): " +
             closed + "/14.gif\n" + refused + "\nThe docklet would show no strip: set Days to retrieve to 1 or more." +
             kHint},
        {"an address without a scheme; a day count beyond the menu's", "<comic_strip>/$[dd].gif", "$[dd].gif", 5000,
         "Today (Friday, 03/15/24): <comic_strip>/15.gif\n" + noScheme +
             "\nYesterday (Thursday, 03/14/24): <comic_strip>/14.gif\n" + noScheme +
             "\nThe docklet would show 900 strips, today's first." + kHint},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The server's address is known only at run time, so it is filled into both the pattern
        // and the expected text.
        EXPECT_EQ(Check(Replace(row.pattern, "@", server_.Url("")), row.file, row.days),
                  Replace(row.expected, "@", server_.Url("")));
    }
    // The requests are the strip window's own.
    ASSERT_EQ(server_.Hits("/page"), 2);
    for (const auto& request : server_.Requests("/page")) {
        // The text shown to the user keeps ?day=15, while the request that reaches the server is
        // for /page alone.
        EXPECT_EQ(request.target, "/page");
        EXPECT_EQ(request.Header("User-Agent").value_or(""), DOWNLOAD_USER_AGENT);
        EXPECT_EQ(request.Header("Cache-Control").value_or(""), "no-cache");
    }
    // One hit means that the 404 was not tried again.
    EXPECT_EQ(server_.Hits("/strips/2024-03-14.gif"), 1);
}

// A stop while a server holds the request ends the transfer and the check
// at once, and the box says the test was stopped.
TEST_F(DatedCheck, AStopEndsTheRequestUnderWay) {
    // The server never answers, so the check cannot finish by itself before the stop arrives.
    server_.On("/silent.gif", Reply().Behave(Reply::Behaviour::StallSilently));
    _PROFILE_DATA profile{};
    profile.iProfileType = PROFILE_TYPE_GOCOMICS;
    auto dated = std::make_unique<_GOCOMICS_PROFILE_DATA>();
    // The pattern holds no date, so today and yesterday share this address and the single hit
    // count at the end covers both.
    lstrcpynW(dated->szURLPattern, Utf8ToUtf16(server_.Url("/silent.gif")).c_str(), 2049);
    lstrcpynW(dated->szFileNamePattern, u"silent.gif", 261);
    dated->iDays = 3;
    profile.lpProfileData = dated.get();
    _PROFILE_CHECK* check = NewProfileCheck(&profile);
    ASSERT_NE(check, nullptr);
    dated.reset();  // the check holds a copy of its own
    std::thread worker([check] { ProfileCheckProc(check); });
    // A stop before the request has arrived could end the check with no hit at all, and would not
    // show that a transfer under way is ended.
    ASSERT_TRUE(server_.WaitForHits("/silent.gif", 1));
    StopProfileCheck(check);
    // The result is read only after the join, when the worker no longer writes to the check; the
    // deletion has to wait for the same reason.
    worker.join();
    EXPECT_EQ(Utf16ToUtf8(ProfileCheckResult(check)), Utf16ToUtf8(CHECK_STOPPED_TEXT));
    EXPECT_EQ(server_.Hits("/silent.gif"), 1) << "yesterday's picture is not asked for after the stop";
    DeleteProfileCheck(check);
}
