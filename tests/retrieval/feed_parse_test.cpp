// The feed's parse, from text: the shapes feeds come in (tests/retrieval/feeds/
// and inline), the messages of what the profile cannot find, and the limits
// of the fields.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/profile_data.h"
#include "core/profiles.h"
#include "retrieval/feed_retrieval.h"
#include "tests/retrieval/feed_test_support.h"
#include "tests/support/modal_guard.h"
#include "tests/support/scoped_overrides.h"
#include "tests/support/test_instance.h"

using namespace zandelle;
using namespace feedtest;

namespace {

std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// Reads the bytes as they are: binary mode leaves line breaks and encoding alone. A missing file
// fails the test under its name but does not end it; the function then returns an empty text, so
// the row that asked for it fails as well.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(ZANDELLE_FEED_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The instance holds no profile: the parse reads only the one it is handed.
class FeedParse : public FeedFixture {
protected:
    // Parses a feed given as UTF-8 and returns what came of it: whether the parse failed, the
    // messages it raised and the strips it listed. szFeedAddress is the base for relative
    // addresses and may be left null; the messages name the address in the profile's szRssFeed
    // instead.
    Outcome Parse(const std::string& utf8, const char16_t* szFeedAddress = nullptr) {
        return Run([&] { return ParseFeedStrips(lpData_, rss_, Utf8ToUtf16(utf8), szFeedAddress); });
    }
};

// Taking the field as an array of exactly 101 makes a field of another size a compile error, so
// the count passed on cannot exceed the field. It leaves room for 100 characters and the
// terminating zero.
void SetElement(WCHAR (&field)[101], const char16_t* value) { lstrcpynW(field, value, 101); }

}  // namespace

// Here the profile says where things are: a row may name the elements or attributes to read before
// its feed is parsed. The values of an expected strip are its title, picture address, link and
// file name, with the hover text as a fifth where the picture has one.
TEST_F(FeedParse, FeedShapesFromTheWild) {
    struct Row {
        const char* what;
        std::string text;
        // Adjusts the fixture's profile for this row; null leaves it as it is.
        std::function<void(_RSS_PROFILE_DATA*)> profile;
        std::vector<Strip> strips;
    } rows[] = {
        {"a blog feed through a feed proxy: stylesheet, channel image, tracking pixel, entities in titles and links",
         Fixture("rss2-blog.xml"), nullptr,
         {{"Don\xE2\x80\x99t Look Down", "http://i.example/comics/2024-03-15.jpg",
           "http://w.example/2024/03/15/?utm_source=rss&utm_medium=feed", "2024-03-15.jpg",
           "Don\xE2\x80\x99t Look Down"},
          {"Up & Away", "https://i.example/comics/2024-03-14.png", "http://w.example/2024/03/14/",
           "2024-03-14.png"}}},
        {"RSS 1.0: the items beside the channel, which lists them as rdf:li", Fixture("rss1-rdf.xml"), nullptr,
         {{"Strip 201", "http://i.example/rdf/201.gif", "http://w.example/strip/201", "201.gif"},
          {"Strip 200", "http://i.example/rdf/200.gif", "http://w.example/strip/200", "200.gif"}}},
        {"a blog whose image is in content:encoded, with a srcset after it", Fixture("wordpress-content-encoded.xml"),
         [](_RSS_PROFILE_DATA* r) { SetElement(r->szDescriptionElement, u"content:encoded"); },
         {{"Tuesday, March 12", "https://w.example/wp-content/uploads/2024/03/yard-0312.png",
           "https://w.example/2024/03/12/tuesday/", "yard-0312.png"}}},
        {"an Atom blog entry whose third link is the page, its full-size image first in the content",
         Fixture("atom-blog-links.xml"),
         [](_RSS_PROFILE_DATA* r) {
             // An Atom feed calls its items "entry" and keeps the HTML in "content". Its link
             // elements have no text, so the address comes from href, and number 3, counted from
             // 1, picks the link that leads to the page.
             SetElement(r->szItemElement, u"entry");
             SetElement(r->szDescriptionElement, u"content");
             r->iLinkTagNum = 3;
             r->bLinkInAttribute = TRUE;
             SetElement(r->szLinkAttribute, u"href");
         },
         {{"Rainy Friday", "http://i.example/img/b/rainy.png", "http://w.example/2024/03/rainy-friday.html",
           "rainy.png"}}},
        {"the strip as the item's enclosure", Fixture("enclosure.xml"),
         [](_RSS_PROFILE_DATA* r) {
             // An enclosure has no text: its url attribute is the picture's address itself, so the
             // description is read from the attribute and no HTML is involved.
             SetElement(r->szDescriptionElement, u"enclosure");
             r->bDescriptionInAttribute = TRUE;
             SetElement(r->szDescriptionAttribute, u"url");
         },
         {{"March 15", "http://i.example/daily/2024/0315.gif", "http://w.example/view?date=2024-03-15", "0315.gif"}}},
        {"RSS 2.0 with CDATA descriptions",
         Rss(Item("Monday", "http://w.example/1",
                  "<![CDATA[<p><img src=\"http://i.example/s/mon.gif?w=900\" /></p>]]>") +
             Item("Tuesday", "http://w.example/2", "<![CDATA[<img src='http://i.example/s/tue.png'>]]>")),
         nullptr,
         {{"Monday", "http://i.example/s/mon.gif", "http://w.example/1", "mon.gif"},
          {"Tuesday", "http://i.example/s/tue.png", "http://w.example/2", "tue.png"}}},
        {"entity-escaped HTML descriptions",
         Rss(Item("Esc &amp; more", "http://w.example/e", "&lt;img src=&quot;http://i.example/e1.jpg&quot;&gt;")),
         nullptr,
         {{"Esc & more", "http://i.example/e1.jpg", "http://w.example/e", "e1.jpg"}}},
        {"an Atom feed whose links are href attributes",
         "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>A1</title>"
         "<link rel=\"alternate\" href=\"http://w.example/a1\"/>"
         "<content type=\"html\">&lt;img src=\"http://i.example/a1.png\"/&gt;</content></entry></feed>",
         [](_RSS_PROFILE_DATA* r) {
             // No link number is set here, as the entry has a single link; only the place of its
             // address differs from RSS.
             SetElement(r->szItemElement, u"entry");
             SetElement(r->szDescriptionElement, u"content");
             r->bLinkInAttribute = TRUE;
             SetElement(r->szLinkAttribute, u"href");
         },
         {{"A1", "http://i.example/a1.png", "http://w.example/a1", "a1.png"}}},
        {"media:content url attributes",
         Rss("<item><title>M</title><link>http://w.example/m</link>"
             "<media:content xmlns:media=\"http://search.yahoo.com/mrss/\" url=\"http://i.example/m/x9.gif\"/>"
             "</item>"),
         [](_RSS_PROFILE_DATA* r) {
             // The element is named with its prefix, just as the feed writes it.
             SetElement(r->szDescriptionElement, u"media:content");
             r->bDescriptionInAttribute = TRUE;
             SetElement(r->szDescriptionAttribute, u"url");
         },
         {{"M", "http://i.example/m/x9.gif", "http://w.example/m", "x9.gif"}}},
        {"a nested title element that comes first is the one taken",
         Rss("<item><source url=\"http://s.example\"><title>Nested</title></source><title>Own</title>"
             "<link>http://w.example/n</link><description>http://i.example/n.gif</description></item>"),
         nullptr,
         {{"Nested", "http://i.example/n.gif", "http://w.example/n", "n.gif"}}},
        {"a title over several indented lines gives its words",
         Rss(Item("\n      Sunday\n    ", "http://w.example/s", "http://i.example/s.gif")), nullptr,
         {{"Sunday", "http://i.example/s.gif", "http://w.example/s", "s.gif"}}},
        {"an empty title element gives an empty title",
         Rss(Item("", "http://w.example/t", "http://i.example/t.gif")), nullptr,
         {{"", "http://i.example/t.gif", "http://w.example/t", "t.gif"}}},
        {"an item without an image address is skipped silently",
         Rss(Item("No pic", "http://w.example/0", "just words") + Item("Pic", "l", "http://i.example/p.gif")),
         nullptr,
         {{"Pic", "http://i.example/p.gif", "l", "p.gif"}}},
        {"an item whose description the image search gives up on is skipped silently",
         Rss(Item("Backtracking", "l", Repeat("http://x/", 30000)) + Item("Pic", "l", "http://i.example/p.gif")),
         nullptr,
         {{"Pic", "http://i.example/p.gif", "l", "p.gif"}}},
        {"a feed without items", Rss(""), nullptr, {}},
    };
    // An item without a picture is passed over with no message, so the list of messages has to be
    // empty even in rows that expect fewer strips than the feed has items.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The rows share one profile. Each works on the fixture's values and puts them back after
        // its parse; without that, an "entry" set for Atom would make the next RSS feed look
        // empty.
        const _RSS_PROFILE_DATA saved = *rss_;
        // A null in the table becomes an empty std::function, which tests false and must not be
        // called.
        if (row.profile) row.profile(rss_);
        Outcome out = Parse(row.text);
        *rss_ = saved;
        EXPECT_FALSE(out.failed);
        EXPECT_EQ(out.messages, std::vector<std::string>{});
        EXPECT_EQ(out.strips, row.strips);
    }
}

// A profile given only the feed's address, the rest as a new profile has
// it: the feed's own shape decides where the items, their fields and their
// pictures are, and names the pictures the download folder accepts.
TEST_F(FeedParse, ANewProfileReadsTheShapesSitesPublish) {
    // U+2019 in UTF-8. One of the feeds writes it as &#146;, the number the character has in
    // Windows-1252, and still has to give this one.
    const std::string rightSingleQuote = "\xE2\x80\x99";
    struct Row {
        const char* what;
        std::string text;
        // The file name comes from the last part of the picture's address without its query:
        // 131.gif?v=2 is saved as 131.gif. An address that ends in a slash, such as 2024/03/09/,
        // has no such part, and the strip gets a made name that begins with "strip-".
        std::vector<Strip> strips;
    } rows[] = {
        {"Atom with summaries: relative links and pictures under xml:base, a double-escaped title",
         Fixture("atom-summary-relative.xml"),
         {{"Take-off & Landing", "https://w.example/imgs/412.png", "https://w.example/comic/strips/412", "412.png",
           "Mind the gap"},
          {"Grounded", "https://archive.example/old/pics/411.jpeg", "https://archive.example/old/411.html",
           "411.jpeg", "Strip 411"}}},
        {"Atom with XHTML and HTML content", Fixture("atom-content-xhtml.xml"),
         {{"Number 88", "http://w.example/strips/88.webp", "http://w.example/88/", "88.webp", "Kites are hard"},
          {"Number 87", "http://w.example/strips/87.png", "http://w.example/87/", "87.png"}}},
        {"Atom whose full-size picture the expression finds in the content", Fixture("atom-blog-links.xml"),
         {{"Rainy Friday", "http://i.example/img/b/rainy.png", "http://w.example/2024/03/rainy-friday.html",
           "rainy.png"}}},
        {"RSS 1.0 written with a prefix for the RSS namespace", Fixture("rss1-prefixed.xml"),
         {{"Party like it's 1999", "http://w.example/d/1999-12-31.gif", "http://w.example/d/1999-12-31",
           "1999-12-31.gif"}}},
        {"WordPress: an excerpt in the description, the strip (.jpeg) in content:encoded, a title over two lines",
         Fixture("wordpress-excerpt.xml"),
         {{"Monday, March 11", "https://w.example/wp-content/uploads/2024/03/yard-0311-1024x341.jpeg",
           "https://w.example/2024/03/11/monday/", "yard-0311-1024x341.jpeg", "Two squirrels plotting"}}},
        {"media:content in a group, media:thumbnail, an image enclosure; a line break before the declaration, "
         "&#146; in a title",
         Fixture("media-rss.xml"),
         {{"A strip" + rightSingleQuote + "s end", "https://cdn.example/7731/strip_1280",
           "https://blots.example/post/7731/a-strips-end", "strip_1280"},
          {"Thumbnail only", "https://blots.example/7730/thumb.png", "https://blots.example/post/7730", "thumb.png"},
          {"Attached", "https://cdn.example/strips/2024/03/09/", "https://blots.example/post/7729",
           "strip-a199fdefa48497bd.jpg"}}},
        {"the strip as an image enclosure", Fixture("enclosure.xml"),
         {{"March 15", "http://i.example/daily/2024/0315.gif", "http://w.example/view?date=2024-03-15",
           "0315.gif"}}},
        {"relative pictures against the item's link, an xml:base, the feed's address; entities in titles",
         Fixture("relative-images.xml"),
         {{"Number 132", "http://strips.example/imgs/a/132/x.png", "http://strips.example/a/132/", "x.png",
           "It's \"fine\""},
          {"Number 131", "http://mirror.example/strips/131.gif?v=2", "http://strips.example/a/131/", "131.gif"},
          {"Don" + rightSingleQuote + "t panic \xE2\x80\xA6", "http://strips.example/page/img/130.png",
           "page/130.html", "130.png", "Number 130"}}},
        {"the hover text of a picture the expression finds, its query left out of the address",
         Rss(Item("Q", "http://w.example/q",
                  "&lt;img src=\"http://i.example/q.png?w=900&amp;amp;h=300\" title=\"Quietly\"&gt;")),
         {{"Q", "http://i.example/q.png", "http://w.example/q", "q.png", "Quietly"}}},
        {"the hover text of the picture the expression finds when another <img> comes first",
         Rss(Item("R", "http://w.example/r",
                  "&lt;img src=\"http://i.example/logo.webp\" title=\"Logo\"&gt;"
                  "&lt;img src=\"http://i.example/r.png\" alt=\"Right\"&gt;")),
         {{"R", "http://i.example/r.png", "http://w.example/r", "r.png", "Right"}}},
        {"a picture whose address is no web address is no picture",
         Rss(Item("Inline", "http://w.example/i", "&lt;img src=\"data:image/png;base64,iVBORw0KGgo=\"&gt;") +
             Item("Mail", "http://w.example/m", "&lt;img src=\"mailto:a@b.example\"&gt;")),
         {}},
    };
    // No row changes the profile, so nothing has to be saved and put back here.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Outcome out = Parse(row.text, u"http://strips.example/feed.xml");
        EXPECT_FALSE(out.failed);
        EXPECT_EQ(out.messages, std::vector<std::string>{});
        EXPECT_EQ(out.strips, row.strips);
    }
}

// Two kinds of failure are told apart. An item that does not fit the profile raises its message
// and is left out, and the parse goes on; a text that is not XML, or a missing attribute, fails
// the whole parse and leaves no strips.
TEST_F(FeedParse, FailuresShowTheirMessagesInOrder) {
    // Both items have exactly one title and one link, so a setting that fits neither raises its
    // message twice, once for each item.
    const std::string twoItems =
        Rss(Item("One", "http://w.example/1", "http://i.example/1.gif") +
            "<item><title>Two</title><link>http://w.example/2</link><description>http://i.example/2.gif"
            "</description></item>");
    const std::string blog = Fixture("rss2-blog.xml");
    // Each message's second line ends with the feed's address.
    const std::string at = ": " + N(rss_->szRssFeed);
    // One cause gives two messages: the first when the text does not load, the second when the
    // parse gives up. Both carry the same second line.
    const std::string notXml = "\nThe feed's answer is not well-formed XML" + at;
    // The first number is how many title elements the item has, the second is the one the profile
    // asks for.
    const std::string secondTitle = "invalid number of title elements (1) selected(2)\nAn item has 1 \"title\" element; "
                                    "the profile takes number 2" + at;
    // The numbers count from 1, so 0 picks no element even though the item has a link.
    const std::string linkZero = "invalid link element (null)\nThe profile takes \"link\" element number 0; they "
                                 "count from 1" + at;
    struct Row {
        const char* what;
        std::string text;
        std::function<void(_RSS_PROFILE_DATA*)> profile;
        // False also where no strip is left: with the second title asked for, each item is
        // rejected by itself and the parse still ends normally.
        bool failed;
        std::vector<std::string> messages;
        // Only the number of strips is compared; the other tests check what they hold.
        std::size_t strips;
    } rows[] = {
        {"an HTML page is not accepted", "<html><body><p>Hello<br></body></html>", nullptr, true,
         {"pXMLDocPtr->loadXML failed (0)" + notXml, "Invalid Exception (0)" + notXml}, 0},
        {"an empty text is not accepted", "", nullptr, true,
         {"pXMLDocPtr->loadXML failed (0)\nThe feed's server sent an empty answer" + at,
          "Invalid Exception (0)\nThe feed's server sent an empty answer" + at},
         0},
        {"a feed cut short is not accepted, not even its first items", blog.substr(0, blog.size() / 2), nullptr, true,
         {"pXMLDocPtr->loadXML failed (0)" + notXml, "Invalid Exception (0)" + notXml}, 0},
        {"a second title asked for where there is one", twoItems, [](_RSS_PROFILE_DATA* r) { r->iTitleTagNum = 2; },
         false, {secondTitle, secondTitle}, 0},
        {"link tag number 0", twoItems, [](_RSS_PROFILE_DATA* r) { r->iLinkTagNum = 0; }, false,
         {linkZero, linkZero}, 0},
        {"description tag number 0, with a description the item does hold",
         Rss(Item("One", "l", "http://i.example/1.gif")), [](_RSS_PROFILE_DATA* r) { r->iDescriptionTagNum = 0; },
         false,
         {"invalid description element (null)\nThe profile takes \"description\" element number 0; they count from 1" +
          at},
         0},
        {"an item failing title and link shows both, title first",
         Rss("<item><description>http://i.example/1.gif</description></item>" +
             Item("Ok", "l", "http://i.example/ok.gif")),
         nullptr, false,
         {"invalid number of title elements (0) selected(1)\nAn item has no \"title\" element" + at,
          "invalid number of link elements (0) selected(1)\nAn item has no \"link\" element" + at},
         1},
        {"a link attribute that one item lacks discards everything",
         Rss("<item><title>A</title><link href=\"http://w.example/a\"/><description>"
             "http://i.example/a.gif</description></item><item><title>B</title><link/><description>"
             "http://i.example/b.gif</description></item>"),
         [](_RSS_PROFILE_DATA* r) {
             // The first item has its href and the second does not. The strip already read from
             // the first is dropped too, so the row expects 0 strips and not 1.
             r->bLinkInAttribute = TRUE;
             SetElement(r->szLinkAttribute, u"href");
         },
         true, {"Invalid Exception (-2147352571)\nAn item's \"link\" element has no \"href\" attribute" + at}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const _RSS_PROFILE_DATA saved = *rss_;
        if (row.profile) row.profile(rss_);
        Outcome out = Parse(row.text);
        *rss_ = saved;
        EXPECT_EQ(out.failed, row.failed);
        // Compares the whole list, so a missing, additional or reordered message fails the row. An
        // item lacking both title and link has to show the title's message first.
        EXPECT_EQ(out.messages, row.messages);
        EXPECT_EQ(out.strips.size(), row.strips);
    }
}

// Over three million characters (3 << 20 is 3,145,728) stand before the picture's address, so the
// search has to get through all of them to find it. Length alone must not make it give up.
TEST_F(FeedParse, AHugeDescriptionIsHandled) {
    std::string description = "&lt;p&gt;" + std::string(3 << 20, 'x') + " http://i.example/huge.gif";
    Outcome out = Parse(Rss(Item("Huge", "l", description)));
    EXPECT_FALSE(out.failed);
    ASSERT_EQ(out.strips.size(), 1u);
    EXPECT_EQ(out.strips[0].name, "huge.gif");
}

// Each strip is a record of some 10 kB: a 25 MB feed of tiny items held
// 300,000 of them (3 GB) for a menu that offers the first 900.
TEST_F(FeedParse, TheListHoldsNoMoreStripsThanTheMenuOffers) {
    std::string items;
    // Each title is the item's position, so the first and the last strip kept show which part of
    // the feed was taken.
    for (int i = 0; i < 300000; ++i) items += Item(std::to_string(i), "l", "http://i/a.gif");
    Outcome out = Parse(Rss(items));
    EXPECT_FALSE(out.failed);
    // The items beyond the limit are dropped without a message, and the parse does not count as
    // failed.
    EXPECT_TRUE(out.messages.empty());
    ASSERT_EQ(out.strips.size(), static_cast<std::size_t>(MAX_STRIPS));
    EXPECT_EQ(out.strips.front().title, "0");
    // Title "899" on the last of 900 strips shows that the list is the beginning of the feed, in
    // its order and without gaps.
    EXPECT_EQ(out.strips.back().title, "899");
}

// Texts that are too long are cut without a message or a failure. The title goes from 800
// characters to 499; the link, 17 characters of address and 3,000 more, goes from 3,017 to 2,047.
// Both lengths are one short of a round size, which leaves the place for the terminating zero.
TEST_F(FeedParse, LongTextsAreCutToTheirFields) {
    const std::string title(800, 't');
    const std::string link = "http://w.example/" + std::string(3000, 'l');
    Outcome out = Parse(Rss(Item(title, link, "http://i.example/x.gif")));
    ASSERT_EQ(out.strips.size(), 1u);
    EXPECT_EQ(out.strips[0].title.size(), 499u);
    EXPECT_EQ(out.strips[0].link.size(), 2047u);
}

// A stopping instance gives up before its first item, and its messages go
// nowhere: neither the one the item would raise nor the failure's own.
TEST_F(FeedParse, AStoppingInstanceShowsNothing) {
    // The item has one title, so asking for the third would raise a message in a running instance.
    // Without this setting the silence of the first text would prove nothing.
    rss_->iTitleTagNum = 3;
    // Set before the parse starts, so the stop is already there when the first item would be read.
    lpData_->bStopRequested = true;
    // The first text would raise an item's message, the second the messages of a text that does
    // not load; the stop has to silence both.
    for (const std::string& text : {Rss(Item("x", "l", "http://i.example/x.gif")), std::string("not xml")}) {
        SCOPED_TRACE(text);
        Outcome out = Parse(text);
        // A stopped parse still reports failure, so its empty list is not taken for a feed without
        // items.
        EXPECT_TRUE(out.failed);
        EXPECT_TRUE(out.messages.empty());
        EXPECT_TRUE(out.strips.empty());
    }
    // Taken back so that whatever still uses the instance after the test does not find it
    // stopping.
    lpData_->bStopRequested = false;
}
