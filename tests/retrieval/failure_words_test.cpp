// The plain second line of the retrieval's messages: what each thing a
// transfer can tell reads as, for the feed's server and the strip's.
#include <gtest/gtest.h>

#include <string>

#include "retrieval/failure_words.h"

using namespace zandelle;

namespace {

// Only text to be repeated in the messages: the facts are filled in by hand and no transfer takes
// place.
constexpr const char16_t* kAt = u"http://comics.example/feed.xml";

// Gives the sentence as UTF-8, so that the rows can hold plain narrow literals.
std::string Words(const TRANSFER_FACTS& facts, TransferFor who = TransferFor::Feed) {
    return Utf16ToUtf8(TransferFailureWords(facts, who, kAt));
}

// The facts of a transfer that broke off with an error. Status and content type keep the defaults
// of the structure, as no usable answer is recorded.
TRANSFER_FACTS Failed(HRESULT hr, HttpStage stage = HttpStage::Connect) {
    TRANSFER_FACTS facts;
    facts.hr = hr;
    facts.failedAt = stage;
    return facts;
}

// The facts of a transfer that brought an answer. The result code keeps its default, so the status
// and the type have to decide the sentence.
TRANSFER_FACTS Answered(long status, std::string_view contentType = {}) {
    TRANSFER_FACTS facts;
    facts.status = status;
    facts.contentType = contentType;
    return facts;
}

}  // namespace

// A specific code decides the sentence at whatever stage it arises: a time-out in the body still
// reads as a time-out. E_FAIL says nothing by itself, so there the stage decides, and the five
// stages give five different sentences.
TEST(FailureWords, EachThingATransferTellsReadsAsASentenceWithTheAddress) {
    // Code and stage are those of the row whose answer "broke off"; the flag alone turns the
    // sentence into "too large".
    TRANSFER_FACTS tooLarge = Failed(E_FAIL, HttpStage::Body);
    tooLarge.bTooLarge = true;
    // Status 200 with an XML type would otherwise read as "not well-formed XML", so the flag has
    // to be looked at before the type.
    TRANSFER_FACTS empty = Answered(200, "application/rss+xml");
    empty.bEmpty = true;
    const struct Row {
        const char* what;
        TRANSFER_FACTS facts;
        // Chooses between "the feed's" and "the strip's", and for an answer with status 200 also
        // what was wrong with it: a feed is not XML, a strip's picture could not be read.
        TransferFor who;
        // The sentence without its ending; the loop adds the colon and the address, which are the
        // same for every row.
        const char* words;
    } rows[] = {
        {"refused", Failed(INET_E_CANNOT_CONNECT), TransferFor::Feed, "The feed's server refused the connection"},
        {"the strip's server refused", Failed(INET_E_CANNOT_CONNECT), TransferFor::Strip,
         "The strip's server refused the connection"},
        {"host not found", Failed(INET_E_RESOURCE_NOT_FOUND), TransferFor::Feed,
         "The feed's server could not be found (check the host name)"},
        {"time-out, at any stage", Failed(INET_E_CONNECTION_TIMEOUT, HttpStage::Body), TransferFor::Feed,
         "The feed's server did not answer in time"},
        {"TLS or certificate", Failed(INET_E_SECURITY_PROBLEM), TransferFor::Strip,
         "The secure connection to the strip's server failed (its certificate or TLS)"},
        {"a redirect", Failed(INET_E_REDIRECT_FAILED, HttpStage::Headers), TransferFor::Feed,
         "The feed's server sent a redirect that may not be followed"},
        {"an invalid address", Failed(INET_E_INVALID_URL, HttpStage::Address), TransferFor::Feed,
         "The feed's address is not an http or https address"},
        {"stopped", Failed(E_ABORT), TransferFor::Feed, "The transfer was stopped"},
        {"E_FAIL before the transfer", Failed(E_FAIL, HttpStage::Setup), TransferFor::Feed,
         "The request could not be prepared (the transfer helper zandelle-net did not start, or memory is short)"},
        {"E_FAIL on the address", Failed(E_FAIL, HttpStage::Address), TransferFor::Strip,
         "The strip's address is not an http or https address"},
        {"E_FAIL connecting", Failed(E_FAIL, HttpStage::Connect), TransferFor::Feed,
         "No connection to the feed's server could be made (a secure connection failed, or the request could not "
         "be sent)"},
        {"E_FAIL in the headers", Failed(E_FAIL, HttpStage::Headers), TransferFor::Feed,
         "The answer from the feed's server could not be used (no answer, or a redirect that may not be followed)"},
        {"E_FAIL in the body", Failed(E_FAIL, HttpStage::Body), TransferFor::Strip,
         "The answer from the strip's server broke off"},
        {"a body over the limit", tooLarge, TransferFor::Feed, "The answer from the feed's server is too large"},
        {"404", Answered(404), TransferFor::Feed, "The feed's server answered 404 Not Found"},
        {"410", Answered(410), TransferFor::Strip, "The strip's server answered 410 Gone"},
        {"500", Answered(500), TransferFor::Feed, "The feed's server answered 500 Internal Server Error"},
        {"503", Answered(503), TransferFor::Feed, "The feed's server answered 503 Service Unavailable"},
        {"a redirect left unfollowed", Answered(302), TransferFor::Feed, "The feed's server answered 302 Found"},
        {"a status without a phrase", Answered(599), TransferFor::Feed, "The feed's server answered 599"},
        {"an empty answer", empty, TransferFor::Feed, "The feed's server sent an empty answer"},
        {"an HTML page, its parameters left out", Answered(200, "Text/HTML; charset=UTF-8"), TransferFor::Feed,
         "The feed's answer is not XML (text/html)"},
        {"plain text", Answered(200, "text/plain"), TransferFor::Feed, "The feed's answer is not XML (text/plain)"},
        {"an XML type that does not parse", Answered(200, "application/rss+xml"), TransferFor::Feed,
         "The feed's answer is not well-formed XML"},
        {"no type named", Answered(200), TransferFor::Feed, "The feed's answer is not well-formed XML"},
        {"a picture that does not decode", Answered(200, "image/gif"), TransferFor::Strip,
         "The strip's picture could not be read"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A status with a known phrase shows both, as in "404 Not Found", while 599 has none and
        // shows the number alone. A content type is shown in lower case and without parameters:
        // "Text/HTML; charset=UTF-8" becomes (text/html).
        EXPECT_EQ(Words(row.facts, row.who), std::string(row.words) + ": http://comics.example/feed.xml");
    }
}

// The type test separates "is not XML (type)" from "is not well-formed XML" in the sentences
// above.
TEST(FailureWords, XmlTypesAndElementCounts) {
    // Case, blanks around the type and parameters after the semicolon do not count; the types
    // ending in +xml are accepted beside the two plain ones.
    for (const char* type : {"text/xml", "application/xml; charset=utf-8", "application/rss+xml",
                             "application/atom+xml", " APPLICATION/RDF+XML "})
        EXPECT_TRUE(IsXmlContentType(type)) << type;
    // The whole type has to match: "text/xml-ish" only begins like one, and "application/xhtml"
    // lacks the +xml ending. An empty type is not XML here, although the sentence for a feed
    // without a type is the one for malformed XML.
    for (const char* type : {"", "text/html", "application/json", "text/xml-ish", "application/xhtml"})
        EXPECT_FALSE(IsXmlContentType(type)) << type;
    // Zero is written as "no" and takes the singular, like one.
    EXPECT_EQ(CountOfElements(0, u"title"), u"no \"title\" element");
    EXPECT_EQ(CountOfElements(1, u"title"), u"1 \"title\" element");
    // The plural goes on the word "elements", outside the quotes, so the name stays as the profile
    // writes it, prefix included.
    EXPECT_EQ(CountOfElements(3, u"media:content"), u"3 \"media:content\" elements");
}
