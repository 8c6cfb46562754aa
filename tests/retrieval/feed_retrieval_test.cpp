// The whole feed retrieval against a real HTTP server on 127.0.0.1: what the
// fetch adds to the parse (the request, the status, the decoding of the
// bytes, a request that fails). The shapes of feeds are the parse's tests.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/profiles.h"
#include "retrieval/feed_retrieval.h"
#include "retrieval/profile_check.h"
#include "tests/retrieval/feed_test_support.h"
#include "tests/support/http_server.h"
#include "tests/support/modal_guard.h"
#include "tests/support/scoped_overrides.h"
#include "tests/support/test_instance.h"

using namespace zandelle;
using namespace feedtest;
using testsupport::HttpTestServer;
using testsupport::Reply;

namespace {

// Adds a local HTTP server to the shared fixture. A test scripts what /feed answers, Retrieve runs
// the real fetch and parse against it, and Run hands back the failure flag, the messages shown and
// the strips left in the list. The members are public because the table rows' lambdas reach them
// through a fixture pointer.
class FeedRetrieval : public FeedFixture {
public:  // for the table rows' lambdas too
    void SetUp() override {
        // The base creates the profile and sets rss_, which SetFeedUrl writes through, so it has
        // to run first.
        FeedFixture::SetUp();
        SetFeedUrl(server_.Url("/feed"));
    }
    // The 2049 counts the terminating zero, so an address of up to 2048 characters fits and a
    // longer one would be cut.
    void SetFeedUrl(const std::string& url) { lstrcpynW(rss_->szRssFeed, Utf8ToUtf16(url).c_str(), 2049); }
    void Serve(const std::string& body, const std::string& contentType, int status = 200) {
        // Table rows serve the same path one after another, each expecting its own answer, so a
        // later registration has to take the place of the earlier one.
        server_.On("/feed", Reply().Status(status).Header("Content-Type", contentType).Body(body));
    }
    // The retrieval's BOOL means failure when it is nonzero; Run turns it into Outcome::failed and
    // empties the strip list for the next call.
    Outcome Retrieve() { return Run([&] { return RetrieveFeedStrips(lpData_, lpProfile_); }); }

    HttpTestServer server_;
};

// Encodes text as UTF-16 little-endian behind the FF FE mark. The units are written as they stand,
// so surrogate pairs need no special care.
std::string Utf16LeWithMark(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        // The low byte goes first: U+00DC becomes DC 00. Appending single chars keeps the zero
        // bytes that ASCII letters produce, where appending a C string would lose them.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

}  // namespace

// Each row sets up one answer, retrieves once and compares everything visible: the failure flag,
// the exact messages, the strips and the number of requests. The rows share one fixture, so the
// loop undoes what a setup changed.
TEST_F(FeedRetrieval, FetchesDecodesAndParsesOverHttp) {
    // The single byte E9 is an e with acute in both ISO-8859-1 and Windows-1252, but followed by
    // "<" it is malformed UTF-8. The two rows that share this item therefore pass only if the
    // right encoding was chosen.
    const std::string latin1Item = "<item><title>Caf\xE9</title><link>l</link><description>http://i.example/c.gif"
                                   "</description></item>";
    // The title is expected as UTF-8, where the one byte E9 has become C3 A9.
    const Strip cafe{"Caf\xC3\xA9", "http://i.example/c.gif", "l", "c.gif"};
    // Declared outside the loop so that it is still alive when the row that uses its address runs.
    testsupport::RefusingPort port;
    const std::string refused = "http://127.0.0.1:" + std::to_string(port.Port()) + "/feed";
    struct Row {
        const char* what;
        std::function<void(FeedRetrieval*)> setup;
        bool failed;
        // Compared as a whole and in order, so a missing, extra or reworded message fails the row.
        // The HTML row expects two: one from loading the document and one for the failed
        // retrieval.
        std::vector<std::string> messages;
        std::vector<Strip> strips;
        // Requests the server sees, each with the charset header; unset where
        // no request, or whether one is made at all, is up to the transfer.
        std::optional<int> requests;
    } rows[] = {
        {"a feed served with 200",
         [](FeedRetrieval* t) {
             // The img tag is escaped, so the XML parser hands it on as text of the description,
             // and the picture's address is then found inside that text.
             t->Serve(Rss(Item("One", "http://w.example/1", "&lt;img src=\"http://i.example/1.gif\"&gt;")),
                      "application/rss+xml");
         },
         false, {}, {{"One", "http://i.example/1.gif", "http://w.example/1", "1.gif"}}, 1},
        {"ISO-8859-1 named by the declaration",
         [latin1Item](FeedRetrieval* t) {
             // The Content-Type carries no charset here, which leaves the XML declaration to name
             // the encoding.
             t->Serve("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel>" + latin1Item + "</channel></rss>",
                      "text/xml");
         },
         false, {}, {cafe}, 1},
        {"Windows-1252 named by the header, against the declaration",
         [latin1Item](FeedRetrieval* t) {
             // The header and the declaration disagree on purpose. Going by the declaration would
             // meet E9 as broken UTF-8, so the expected strip shows that the header's charset
             // wins.
             t->Serve("<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel>" + latin1Item + "</channel></rss>",
                      "text/xml; charset=windows-1252");
         },
         false, {}, {cafe}, 1},
        {"UTF-16 with its byte-order mark",
         [](FeedRetrieval* t) {
             // U+00DC travels as DC 00 and is expected back as C3 9C. The expected literal is
             // split after \x9C because the "be" of "ber" would otherwise be read as further hex
             // digits of the escape.
             t->Serve(Utf16LeWithMark(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><rss><channel><item><title>"
                                      u"\u00DCber</title><link>l</link><description>http://i.example/u.gif"
                                      u"</description></item></channel></rss>"),
                      "application/xml");
         },
         false, {}, {{"\xC3\x9C" "ber", "http://i.example/u.gif", "l", "u.gif"}}, 1},
        {"UTF-32 without a byte-order mark, after a line break",
         [](FeedRetrieval* t) {
             std::string bytes;
             // The highest byte goes first, making this big-endian UTF-32: the leading line break
             // is sent as 00 00 00 0A and U+1F600 as 00 01 F6 00. With the line break in front,
             // the bytes do not begin with the "<" of the declaration.
             for (char32_t c : std::u32string(U"\n<?xml version=\"1.0\" encoding=\"UTF-32\"?><rss><channel><item><title>"
                                              U"\U0001F600 Smile</title><link>l</link><description>"
                                              U"http://i.example/s.gif</description></item></channel></rss>"))
                 for (int shift : {24, 16, 8, 0}) bytes += static_cast<char>((c >> shift) & 0xFF);
             // Neither a mark nor a charset in the header helps here, so the encoding has to be
             // recognised from the pattern of the bytes.
             t->Serve(bytes, "application/xml");
         },
         false, {}, {{"\xF0\x9F\x98\x80 Smile", "http://i.example/s.gif", "l", "s.gif"}}, 1},
        {"a 404 is an invalid status, without the exception message",
         [](FeedRetrieval* t) { t->Serve("<html>not here</html>", "text/html", 404); }, true,
         {"Invalid status (404)\nThe feed's server answered 404 Not Found: " + server_.Url("/feed")}, {}, 1},
        {"an HTML page served with 200 reaches the parse, which refuses it, by its type",
         [](FeedRetrieval* t) { t->Serve("<html><body><p>Hello<br></body></html>", "text/html; charset=utf-8"); },
         true,
         {"pXMLDocPtr->loadXML failed (0)\nThe feed's answer is not XML (text/html): " + server_.Url("/feed"),
          "Invalid Exception (0)\nThe feed's answer is not XML (text/html): " + server_.Url("/feed")},
         {}, 1},
        {"no server: the connection's failure code, and the address the profile names",
         [&refused](FeedRetrieval* t) { t->SetFeedUrl(refused); }, true,
         {"Invalid Exception (-2146697212)\nThe feed's server refused the connection: " + refused}, {}, 0},
        {"a stopping instance shows nothing, neither the item's message nor the failure",
         [](FeedRetrieval* t) {
             t->Serve(Rss(Item("x", "l", "http://i.example/x.gif")), "application/rss+xml");
             // The item has one title, so asking for the third would normally produce a message;
             // the row shows that stopping silences it.
             t->rss_->iTitleTagNum = 3;
             // This flag belongs to the instance and not to the profile, so restoring the saved
             // profile does not clear it; the loop resets it separately.
             t->lpData_->bStopRequested = true;
         },
         true, {}, {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A setup may change the address or an element number in the profile. The whole record is
        // copied and put back so that the next row starts from the same profile.
        const _RSS_PROFILE_DATA saved = *rss_;
        // The server's count runs on through all the rows, so a row's own requests are the
        // difference from this value.
        const int hitsBefore = server_.Hits("/feed");
        row.setup(this);
        Outcome out = Retrieve();
        *rss_ = saved;
        lpData_->bStopRequested = false;
        EXPECT_EQ(out.failed, row.failed);
        EXPECT_EQ(out.messages, row.messages);
        EXPECT_EQ(out.strips, row.strips);
        if (row.requests) {
            // This check is fatal because the next step takes back() of the request list: with no
            // request in this row, that would be an earlier row's request or an empty list.
            ASSERT_EQ(server_.Hits("/feed") - hitsBefore, *row.requests);
            if (*row.requests > 0) {
                EXPECT_EQ(server_.Requests("/feed").back().Header("charset"), std::optional<std::string>("UTF-8"));
            }
        }
    }
}

// A picture addressed relative to the feed: the address the feed came from
// (after its redirect) is the base, not the one the profile names.
TEST_F(FeedRetrieval, RelativePicturesResolveAgainstTheFeedsFinalAddress) {
    // The profile still names /feed; the redirect moves the retrieval to /new/feed.xml.
    server_.On("/feed", testsupport::Redirect(301, "/new/feed.xml"));
    // The item's link is empty and stays empty in the expected strip: it is not replaced by the
    // feed's address.
    server_.On("/new/feed.xml", Reply().Header("Content-Type", "application/rss+xml")
                                    .Body(Rss(Item("R", "", "&lt;img src=\"strips/r.png\"&gt;"))));
    Outcome out = Retrieve();
    EXPECT_FALSE(out.failed);
    // Resolved against /new/feed.xml, "strips/r.png" becomes /new/strips/r.png. Against the
    // profile's /feed it would have been /strips/r.png.
    EXPECT_EQ(out.strips, (std::vector<Strip>{{"R", server_.Url("/new/strips/r.png"), "", "r.png"}}));
}

// The editor's feed test reads what the update would, and says it in lines;
// the instance it was started from is not touched.
TEST_F(FeedRetrieval, TheFeedTestTellsWhatTheUpdateWouldDo) {
    // The ellipsis is escaped twice: XML parsing turns "&amp;#8230;" into "&#8230;", and a second
    // decoding of the title gives U+2026, the bytes E2 80 A6 in the expected text.
    const std::string twoItems = Rss(Item("Tuesday &amp;#8230;", "http://w.example/2", "http://i.example/2.gif") +
                                     Item("Monday", "http://w.example/1", "http://i.example/1.gif"));
    struct Row {
        const char* what;
        std::function<void(FeedRetrieval*)> setup;
        std::string text;
    } rows[] = {
        {"strips found by the profile's expression",
         [&](FeedRetrieval* t) { t->Serve(twoItems, "application/rss+xml"); },
         "Items: 2 (the profile's \"item\" elements)\nStrips: 2\nFirst strip: Tuesday \xE2\x80\xA6\n"
         "Image: http://i.example/2.gif (found by the image expression)"},
        {"an Atom feed and a picture in an enclosure-less summary",
         [](FeedRetrieval* t) {
             // The link and the picture are both relative to the root. The expected image line
             // carries the server's address in front of /i/a.webp, and the img's title attribute
             // becomes the hover text.
             t->Serve("<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>A</title><link href=\"/a\"/>"
                      "<summary type=\"html\">&lt;img src=\"/i/a.webp\" title=\"Hi\"&gt;</summary></entry></feed>",
                      "application/atom+xml");
         },
         "Items: 1 (Atom entries)\nStrips: 1\nFirst strip: A\nImage: " + server_.Url("/i/a.webp") +
             " (found in an <img> of the summary)\nHover text: Hi"},
        {"a document that is no feed",
         [](FeedRetrieval* t) { t->Serve("<html><body><p>Moved</p></body></html>", "text/html"); },
         "Items: 0\nStrips: 0\nNo \"item\" element in the feed (3 elements of kind \"html\" found)"},
        {"items without pictures",
         [](FeedRetrieval* t) {
             // The line break inside the first description is reported as a blank, which keeps the
             // quoted description on one line of the report.
             t->Serve(Rss(Item("A", "l", "Just words\nover two lines") + Item("B", "l", "more")), "text/xml");
         },
         "Items: 2 (the profile's \"item\" elements)\nStrips: 0\n"
         "No image address found in 2 items (first description: Just words over two lines)"},
        {"a status other than 200", [](FeedRetrieval* t) { t->Serve("gone", "text/plain", 410); },
         "Strips: 0\nInvalid status (410)\nThe feed's server answered 410 Gone: " + server_.Url("/feed")},
        {"item messages are listed",
         [&](FeedRetrieval* t) {
             t->Serve(twoItems, "application/rss+xml");
             // Element numbers count from 1, so 0 fails for each of the two items and the same
             // message is listed twice. The items are still counted as 2, although no strip comes
             // of them.
             t->rss_->iLinkTagNum = 0;
         },
         "Items: 2 (the profile's \"item\" elements)\nStrips: 0\ninvalid link element (null)\nThe profile takes "
         "\"link\" element number 0; they count from 1: " + server_.Url("/feed") + "\ninvalid link element (null)\n"
         "The profile takes \"link\" element number 0; they count from 1: " + server_.Url("/feed")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const _RSS_PROFILE_DATA saved = *rss_;
        row.setup(this);
        const std::atomic<bool> stop{false};
        // Only the profile's feed data and a stop flag that stays false go in; the instance is not
        // passed at all.
        const std::u16string text = CheckFeedProfile(rss_, &stop);
        *rss_ = saved;
        EXPECT_EQ(Utf16ToUtf8(text), row.text);
        // What a retrieval would show in message boxes is part of the returned text here, so the
        // responder must not have been called.
        EXPECT_TRUE(messages_.empty());
        EXPECT_EQ(lpData_->strips.Count(), 0u);
    }
}

// A long feed's items are read on several threads at once; the list, its
// messages and where it stops are still those of reading them in order.
TEST_F(FeedRetrieval, ALongFeedReadOnSeveralThreadsKeepsItsOrder) {
    std::string items;
    std::vector<Strip> expected;
    // Counts the untitled items met while the expected list still has room. Those are the messages
    // that reading in order would have shown.
    std::size_t messagesBeforeFull = 0;
    // The items repeat in fives: 0 and 4 give plain strips, 1 a message, 2 nothing, and 3 a strip
    // with hover text. That makes 900 possible strips from 1500 items, which must be enough to
    // fill MAX_STRIPS for the size check below to hold.
    for (int i = 0; i < 1500; ++i) {
        const std::string n = std::to_string(i);
        const std::string picture = "http://i.example/s/" + n + ".gif";
        switch (i % 5) {
        case 1:  // no title: a message, no strip
            items += "<item><link>l" + n + "</link><description>" + picture + "</description></item>";
            if (expected.size() < MAX_STRIPS) ++messagesBeforeFull;
            break;
        case 2:  // no picture
            // An item without a picture is passed over silently: it adds neither to the strips nor
            // to the message count.
            items += Item(n, "l" + n, "words only");
            break;
        case 3:  // a picture with a hover text
            items += Item(n, "l" + n, "&lt;img src=\"" + picture + "\" title=\"Hover " + n + "\"&gt;");
            // The expected list stops growing at MAX_STRIPS, just as the retrieved one must, while
            // the feed itself goes on.
            if (expected.size() < MAX_STRIPS) expected.push_back({n, picture, "l" + n, n + ".gif", "Hover " + n});
            break;
        default:
            items += Item(n, "l" + n, picture);
            if (expected.size() < MAX_STRIPS) expected.push_back({n, picture, "l" + n, n + ".gif"});
        }
    }
    Serve(Rss(items), "application/rss+xml");
    const Outcome out = Retrieve();
    EXPECT_FALSE(out.failed);
    // Checked before the contents, so a wrong length ends the test instead of printing two long
    // lists.
    ASSERT_EQ(out.strips.size(), static_cast<std::size_t>(MAX_STRIPS));
    EXPECT_EQ(out.strips, expected);
    // The items after the list is full are not read, nor told about.
    EXPECT_EQ(out.messages.size(), messagesBeforeFull);
}

// The items read while the feed is parsed are used only where they are the
// items in document order: an item inside another ends first, and then the
// list is still the one reading in order gives. A long feed broken after
// many items read during the parse fails as a short broken one does.
TEST_F(FeedRetrieval, ItemsReadDuringTheParseGiveTheListOfReadingInOrder) {
    std::string nested, broken;
    std::vector<Strip> expected;
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        const std::string item = Item(n, "l" + n, "http://i.example/s/" + n + ".gif");
        // Item 150 is wrapped in another item, so its end tag is met before the outer one's,
        // although the outer item starts first in the document.
        if (i == 150) {
            // The outer item's own title, link and description come first.
            nested += "<item><title>outer</title><link>lo</link><description>http://i.example/o.gif</description>" +
                      item + "</item>";
            expected.push_back({"outer", "http://i.example/o.gif", "lo", "o.gif"});
        } else {
            nested += item;
        }
        // Runs for item 150 as well, after the outer strip was added, so the nested feed is
        // expected to give 301 strips with "outer" just before "150".
        expected.push_back({n, "http://i.example/s/" + n + ".gif", "l" + n, n + ".gif"});
        broken += item;
    }
    Serve(Rss(nested), "application/rss+xml");
    Outcome out = Retrieve();
    EXPECT_FALSE(out.failed);
    EXPECT_EQ(out.strips, expected);

    // Rss appends its closing tags after the open title, so the document turns malformed only
    // after 300 complete items.
    Serve(Rss(broken + "<item><title>cut"), "application/rss+xml");
    out = Retrieve();
    EXPECT_TRUE(out.failed);
    // None of the 300 items that were complete before the break may be left in the list.
    EXPECT_TRUE(out.strips.empty());
    ASSERT_FALSE(out.messages.empty());
    // rfind with position 0 tests for a prefix: the first line is fixed, and the explanation after
    // it is left open.
    EXPECT_EQ(out.messages.front().rfind("pXMLDocPtr->loadXML failed (0)\n", 0), 0u) << out.messages.front();
}
