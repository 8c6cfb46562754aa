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

class FeedRetrieval : public FeedFixture {
public:  // for the table rows' lambdas too
    void SetUp() override {
        FeedFixture::SetUp();
        SetFeedUrl(server_.Url("/feed"));
    }
    void SetFeedUrl(const std::string& url) { lstrcpynW(rss_->szRssFeed, Utf8ToUtf16(url).c_str(), 2049); }
    void Serve(const std::string& body, const std::string& contentType, int status = 200) {
        server_.On("/feed", Reply().Status(status).Header("Content-Type", contentType).Body(body));
    }
    Outcome Retrieve() { return Run([&] { return RetrieveFeedStrips(lpData_, lpProfile_); }); }

    HttpTestServer server_;
};

std::string Utf16LeWithMark(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

}  // namespace

TEST_F(FeedRetrieval, FetchesDecodesAndParsesOverHttp) {
    const std::string latin1Item = "<item><title>Caf\xE9</title><link>l</link><description>http://i.example/c.gif"
                                   "</description></item>";
    const Strip cafe{"Caf\xC3\xA9", "http://i.example/c.gif", "l", "c.gif"};
    struct Row {
        const char* what;
        std::function<void(FeedRetrieval*)> setup;
        bool failed;
        std::vector<std::string> messages;
        std::vector<Strip> strips;
        // Requests the server sees, each with the charset header; unset where
        // no request, or whether one is made at all, is up to the transfer.
        std::optional<int> requests;
    } rows[] = {
        {"a feed served with 200",
         [](FeedRetrieval* t) {
             t->Serve(Rss(Item("One", "http://w.example/1", "&lt;img src=\"http://i.example/1.gif\"&gt;")),
                      "application/rss+xml");
         },
         false, {}, {{"One", "http://i.example/1.gif", "http://w.example/1", "1.gif"}}, 1},
        {"ISO-8859-1 named by the declaration",
         [latin1Item](FeedRetrieval* t) {
             t->Serve("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel>" + latin1Item + "</channel></rss>",
                      "text/xml");
         },
         false, {}, {cafe}, 1},
        {"Windows-1252 named by the header, against the declaration",
         [latin1Item](FeedRetrieval* t) {
             t->Serve("<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel>" + latin1Item + "</channel></rss>",
                      "text/xml; charset=windows-1252");
         },
         false, {}, {cafe}, 1},
        {"UTF-16 with its byte-order mark",
         [](FeedRetrieval* t) {
             t->Serve(Utf16LeWithMark(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><rss><channel><item><title>"
                                      u"\u00DCber</title><link>l</link><description>http://i.example/u.gif"
                                      u"</description></item></channel></rss>"),
                      "application/xml");
         },
         false, {}, {{"\xC3\x9C" "ber", "http://i.example/u.gif", "l", "u.gif"}}, 1},
        {"a 404 is an invalid status, without the exception message",
         [](FeedRetrieval* t) { t->Serve("<html>not here</html>", "text/html", 404); }, true,
         {"Invalid status (404)"}, {}, 1},
        {"an HTML page served with 200 reaches the parse, which refuses it",
         [](FeedRetrieval* t) { t->Serve("<html><body><p>Hello<br></body></html>", "text/html"); }, true,
         {"pXMLDocPtr->loadXML failed (0)", "Invalid Exception (0)"}, {}, 1},
        {"no server: the connection's failure code",
         [](FeedRetrieval* t) {
             testsupport::RefusingPort port;
             t->SetFeedUrl("http://127.0.0.1:" + std::to_string(port.Port()) + "/feed");
         },
         true, {"Invalid Exception (-2146697212)"}, {}, 0},
        {"a stopping instance shows nothing, neither the item's message nor the failure",
         [](FeedRetrieval* t) {
             t->Serve(Rss(Item("x", "l", "http://i.example/x.gif")), "application/rss+xml");
             t->rss_->iTitleTagNum = 3;
             t->lpData_->bStopRequested = true;
         },
         true, {}, {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const _RSS_PROFILE_DATA saved = *rss_;
        const int hitsBefore = server_.Hits("/feed");
        row.setup(this);
        Outcome out = Retrieve();
        *rss_ = saved;
        lpData_->bStopRequested = false;
        EXPECT_EQ(out.failed, row.failed);
        EXPECT_EQ(out.messages, row.messages);
        EXPECT_EQ(out.strips, row.strips);
        if (row.requests) {
            ASSERT_EQ(server_.Hits("/feed") - hitsBefore, *row.requests);
            if (*row.requests > 0) {
                EXPECT_EQ(server_.Requests("/feed").back().Header("charset"), std::optional<std::string>("UTF-8"));
            }
        }
    }
}
