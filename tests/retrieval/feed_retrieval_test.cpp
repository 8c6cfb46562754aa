// Feed retrieval against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/profiles.h"
#include "retrieval/feed_retrieval.h"
#include "tests/support/http_server.h"
#include "tests/support/modal_guard.h"

using namespace zandelle;
using testsupport::HttpTestServer;
using testsupport::Reply;

namespace {

std::string N(const WCHAR* s) { return Utf16ToUtf8(WideView(s)); }

struct Strip {
    std::string title, url, link, name;
    bool operator==(const Strip&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Strip& s) {
    return os << "{" << s.title << " | " << s.url << " | " << s.link << " | " << s.name << "}";
}

struct Outcome {
    bool failed;
    std::vector<std::string> messages;
    std::vector<Strip> strips;
};

std::string Rss(const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Strips</title>" + items +
           "</channel></rss>";
}

std::string Item(const std::string& title, const std::string& link, const std::string& description) {
    return "<item><title>" + title + "</title><link>" + link + "</link><description>" + description +
           "</description></item>";
}

class FeedRetrieval : public ::testing::Test {
public:  // for the table rows' lambdas too
    void SetUp() override {
        lpData_ = new _DOCKLET_STATE{};
        lpData_->profiles.Append(CreateDefaultProfile());
        lpData_->iProfiles = 1;
        lpData_->iCurrentProfile = 0;
        rss_ = static_cast<_RSS_PROFILE_DATA*>(lpData_->profiles.Item(0)->lpProfileData);
        SetFeedUrl(server_.Url("/feed"));
        SetMessageBoxResponder([this](std::u16string_view, std::u16string_view text, UINT) {
            messages_.push_back(Utf16ToUtf8(text));
            return IDOK;
        });
    }
    void TearDown() override {
        ResetModalResponders();
        FreeProfiles(lpData_);
        FreeStrips(lpData_);
        delete lpData_;
    }
    void SetFeedUrl(const std::string& url) { lstrcpynW(rss_->szRssFeed, Utf8ToUtf16(url).c_str(), 2049); }
    void Serve(const std::string& body, std::vector<std::pair<std::string, std::string>> headers = {
                                            {"Content-Type", "application/rss+xml"}}) {
        Reply reply;
        reply.body = body;
        reply.headers = std::move(headers);
        server_.On("/feed", reply);
    }
    Outcome Retrieve() {
        messages_.clear();
        Outcome out;
        out.failed = RetrieveFeedStrips(lpData_, lpData_->profiles.Item(0)) != FALSE;
        out.messages = messages_;
        for (unsigned i = 0; i < lpData_->strips.Count(); ++i) {
            const _COMIC_DATA* s = lpData_->strips.Item(i);
            out.strips.push_back({N(s->szComicTitle), N(s->szImageURL), N(s->szComicLink), N(s->szImageFileName)});
        }
        FreeStrips(lpData_);
        return out;
    }

    HttpTestServer server_;
    _DOCKLET_STATE* lpData_ = nullptr;
    _RSS_PROFILE_DATA* rss_ = nullptr;
    std::vector<std::string> messages_;
};

}  // namespace

TEST_F(FeedRetrieval, FeedShapesFromTheWild) {
    struct Row {
        const char* what;
        std::string body;
        std::function<void(_RSS_PROFILE_DATA*)> profile;
        std::vector<Strip> strips;
    } rows[] = {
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
             lstrcpynW(r->szItemElement, u"entry", 101);
             lstrcpynW(r->szDescriptionElement, u"content", 101);
             r->bLinkInAttribute = TRUE;
             lstrcpynW(r->szLinkAttribute, u"href", 101);
         },
         {{"A1", "http://i.example/a1.png", "http://w.example/a1", "a1.png"}}},
        {"media:content url attributes",
         Rss("<item><title>M</title><link>http://w.example/m</link>"
             "<media:content xmlns:media=\"http://search.yahoo.com/mrss/\" url=\"http://i.example/m/x9.gif\"/>"
             "</item>"),
         [](_RSS_PROFILE_DATA* r) {
             lstrcpynW(r->szDescriptionElement, u"media:content", 101);
             r->bDescriptionInAttribute = TRUE;
             lstrcpynW(r->szDescriptionAttribute, u"url", 101);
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
        {"a feed without items", Rss(""), nullptr, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        _RSS_PROFILE_DATA saved = *rss_;
        if (row.profile) row.profile(rss_);
        Serve(row.body);
        Outcome out = Retrieve();
        *rss_ = saved;
        EXPECT_FALSE(out.failed);
        EXPECT_EQ(out.messages, std::vector<std::string>{});
        EXPECT_EQ(out.strips, row.strips);
    }
}

TEST_F(FeedRetrieval, EncodingsOfTheFeed) {
    const std::string item = "<item><title>Caf\xE9</title><link>l</link><description>http://i.example/c.gif"
                             "</description></item>";
    struct Row {
        const char* what;
        std::string body;
        std::string contentType;
    } rows[] = {
        {"ISO-8859-1 named by the declaration",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel>" + item + "</channel></rss>",
         "text/xml"},
        {"Windows-1252 named by the header, against the declaration",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel>" + item + "</channel></rss>",
         "text/xml; charset=windows-1252"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Serve(row.body, {{"Content-Type", row.contentType}});
        Outcome out = Retrieve();
        EXPECT_FALSE(out.failed);
        ASSERT_EQ(out.strips.size(), 1u);
        EXPECT_EQ(out.strips[0].title, "Caf\xC3\xA9");
    }

    // UTF-16 with its byte-order mark.
    std::u16string wide = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><rss><channel><item><title>\u00DCber</title>"
                          u"<link>l</link><description>http://i.example/u.gif</description></item></channel></rss>";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : wide) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    Serve(bytes, {{"Content-Type", "application/xml"}});
    Outcome out = Retrieve();
    ASSERT_EQ(out.strips.size(), 1u);
    EXPECT_EQ(out.strips[0].title, "\xC3\x9C" "ber");
}

TEST_F(FeedRetrieval, FailuresShowTheirMessagesInOrder) {
    const std::string twoItems =
        Rss(Item("One", "http://w.example/1", "http://i.example/1.gif") +
            "<item><title>Two</title><link>http://w.example/2</link><description>http://i.example/2.gif"
            "</description></item>");
    struct Row {
        const char* what;
        std::function<void(FeedRetrieval*)> setup;
        bool failed;
        std::vector<std::string> messages;
        std::size_t strips;
    } rows[] = {
        {"a 404 is an invalid status, without the exception message",
         [](FeedRetrieval* t) {
             Reply r;
             r.status = 404;
             r.body = "<html>not here</html>";
             t->server_.On("/feed", r);
         },
         true, {"Invalid status (404)"}, 0},
        {"an HTML page served with 200 is not accepted",
         [](FeedRetrieval* t) { t->Serve("<html><body><p>Hello<br></body></html>", {{"Content-Type", "text/html"}}); },
         true, {"pXMLDocPtr->loadXML failed (0)", "Invalid Exception (0)"}, 0},
        {"an empty body is not accepted",
         [](FeedRetrieval* t) { t->Serve(""); }, true, {"pXMLDocPtr->loadXML failed (0)", "Invalid Exception (0)"}, 0},
        {"no server: the connection's failure code",
         [](FeedRetrieval* t) {
             testsupport::RefusingPort port;
             t->SetFeedUrl("http://127.0.0.1:" + std::to_string(port.Port()) + "/feed");
         },
         true, {"Invalid Exception (-2146697212)"}, 0},
        {"a second title asked for where there is one",
         [twoItems](FeedRetrieval* t) {
             t->Serve(twoItems);
             t->rss_->iTitleTagNum = 2;
         },
         false,
         {"invalid number of title elements (1) selected(2)", "invalid number of title elements (1) selected(2)"}, 0},
        {"link tag number 0",
         [twoItems](FeedRetrieval* t) {
             t->Serve(twoItems);
             t->rss_->iLinkTagNum = 0;
         },
         false, {"invalid link element (null)", "invalid link element (null)"}, 0},
        {"an item failing title and link shows both, title first",
         [](FeedRetrieval* t) {
             t->Serve(Rss("<item><description>http://i.example/1.gif</description></item>" +
                          Item("Ok", "l", "http://i.example/ok.gif")));
         },
         false,
         {"invalid number of title elements (0) selected(1)", "invalid number of link elements (0) selected(1)"}, 1},
        {"a link attribute that one item lacks discards everything",
         [](FeedRetrieval* t) {
             t->Serve(Rss("<item><title>A</title><link href=\"http://w.example/a\"/><description>"
                          "http://i.example/a.gif</description></item><item><title>B</title><link/><description>"
                          "http://i.example/b.gif</description></item>"));
             t->rss_->bLinkInAttribute = TRUE;
             lstrcpynW(t->rss_->szLinkAttribute, u"href", 101);
         },
         true, {"Invalid Exception (-2147352571)"}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        _RSS_PROFILE_DATA saved = *rss_;
        row.setup(this);
        Outcome out = Retrieve();
        *rss_ = saved;
        SetFeedUrl(server_.Url("/feed"));
        EXPECT_EQ(out.failed, row.failed);
        EXPECT_EQ(out.messages, row.messages);
        EXPECT_EQ(out.strips.size(), row.strips);
    }
}

TEST_F(FeedRetrieval, SendsTheCharsetHeaderOnce) {
    Serve(Rss(""));
    Retrieve();
    ASSERT_EQ(server_.Hits("/feed"), 1);
    EXPECT_EQ(server_.Requests("/feed")[0].Header("charset"), std::optional<std::string>("UTF-8"));
}

TEST_F(FeedRetrieval, AHugeDescriptionIsHandled) {
    std::string description = "&lt;p&gt;" + std::string(3 << 20, 'x') + " http://i.example/huge.gif";
    Serve(Rss(Item("Huge", "l", description)));
    Outcome out = Retrieve();
    EXPECT_FALSE(out.failed);
    ASSERT_EQ(out.strips.size(), 1u);
    EXPECT_EQ(out.strips[0].name, "huge.gif");
}

TEST_F(FeedRetrieval, LongTextsAreCutToTheirFields) {
    const std::string title(800, 't');
    const std::string link = "http://w.example/" + std::string(3000, 'l');
    Serve(Rss(Item(title, link, "http://i.example/x.gif")));
    Outcome out = Retrieve();
    ASSERT_EQ(out.strips.size(), 1u);
    EXPECT_EQ(out.strips[0].title.size(), 499u);
    EXPECT_EQ(out.strips[0].link.size(), 2047u);
}

TEST_F(FeedRetrieval, AStoppingInstanceShowsNothing) {
    Serve(Rss(Item("x", "l", "http://i.example/x.gif")));
    rss_->iTitleTagNum = 3;
    lpData_->bStopRequested = true;
    Outcome out = Retrieve();
    lpData_->bStopRequested = false;
    EXPECT_TRUE(out.messages.empty());
}
