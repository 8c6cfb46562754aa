// Tests for platform/http.cpp: the decoding rule of feeds from bytes, and
// real transfers against the test server on 127.0.0.1.
#include "platform/http.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "tests/support/http_server.h"

namespace platform {

// Stands in the namespace of HttpStage, outside the unnamed one, so that GoogleTest finds it by
// argument-dependent lookup and prints a stage by name when a comparison fails.
std::ostream& operator<<(std::ostream& os, HttpStage s) {
    const char* names[] = {"None", "Setup", "Address", "Connect", "Headers", "Body"};
    // The enum value is used directly as an index, so the names must keep the order of HttpStage.
    // A new stage needs its name at the same position; one added at the end without a name would
    // read past the array.
    return os << names[static_cast<int>(s)];
}

namespace {

using testsupport::HttpTestServer;
using testsupport::Redirect;
using testsupport::Reply;
using Behaviour = testsupport::Reply::Behaviour;

// A proxy named in the environment would carry the tests' loopback traffic
// (and the unresolvable name) off the machine; these tests talk directly.
class DirectConnections : public ::testing::Environment {
public:
    // Runs once before the first test, and so before a transfer can start a helper process that
    // inherits the environment. "*" exempts every host from proxies, and the last argument
    // replaces a value that is already set. Both spellings are set, so it does not matter which of
    // them is looked up.
    void SetUp() override {
        setenv("no_proxy", "*", 1);
        setenv("NO_PROXY", "*", 1);
    }
};
// The registration happens while globals are initialised, so no main function is needed for it.
// GoogleTest takes ownership of the object, which must not be deleted here; the variable exists
// only to carry the call.
[[maybe_unused]] ::testing::Environment* const kDirect = ::testing::AddGlobalTestEnvironment(new DirectConnections);

// Takes the array itself, not a pointer, so its length is known and NULs inside survive. N counts
// the terminating NUL, hence N - 1: "Z\0" has N = 3 and gives the two bytes of one UTF-16LE unit.
template <std::size_t N>
std::string Bytes(const char (&s)[N]) {
    return std::string(s, N - 1);
}

std::string Utf16Bytes(std::u16string_view s, bool bigEndian) {
    std::string out;
    for (char16_t u : s) {
        // Each code unit is split on its own, so surrogate pairs need no special care. U+20AC
        // becomes AC 20 in little-endian order and 20 AC in big-endian order. No byte-order mark
        // is written.
        char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// UTF-32 bytes of UTF-16 text (well-formed: the pairs are the tests' own).
std::string Utf32Bytes(std::u16string_view s, bool bigEndian) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // Joins a surrogate pair into one code point and steps over its second half. For D83D DE00
        // that is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The size check comes before the read
        // of the next unit, so a high surrogate at the very end is passed through as it is.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        const char b[4] = {char(c >> 24), char((c >> 16) & 0xFF), char((c >> 8) & 0xFF), char(c & 0xFF)};
        // b holds the most significant byte first, so big-endian output walks it forwards and
        // little-endian output backwards: U+1F600 gives 00 01 F6 00 or 00 F6 01 00.
        for (int k = 0; k < 4; ++k) out += b[bigEndian ? k : 3 - k];
    }
    return out;
}

// ---- the decoding rule ----

TEST(DecodeFeedText, FirstApplicableRuleDecides) {
    // The rows together pin the ranking: a byte-order mark beats the header's charset, that
    // charset beats the XML declaration, and UTF-8 remains when none of them gives a usable name.
    // This text is used in both byte orders, so its declaration names UTF-16 without saying which.
    const std::u16string xmlUtf16 = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u00FC\u20AC</a>";
    struct Row {
        const char* name;
        std::string bytes;
        std::string contentType;
        // Bad input never shortens the result silently. In a C3 ( b FF E2 82, the C3 lacks its
        // second byte and becomes one U+FFFD while the bracket is kept, FF becomes another, and
        // the cut-off E2 82 counts as a single sequence, so three marks are expected. Byte 80
        // under ISO-8859-1 is U+0080; only windows-1252 makes it the euro sign.
        std::u16string expected;
    } rows[] = {
        {"nothing says otherwise: UTF-8", Bytes("Z\xC3\xBCrich"), "text/xml", u"Z\u00FCrich"},
        {"empty body", "", "", u""},
        {"a UTF-8 mark is dropped and beats the header", Bytes("\xEF\xBB\xBFZ\xC3\xBC"),
         "text/xml; charset=ISO-8859-1", u"Z\u00FC"},
        {"UTF-16LE mark", Bytes("\xFF\xFEZ\0\xFC\0"), "text/xml; charset=utf-8", u"Z\u00FC"},
        {"UTF-16BE mark", Bytes("\xFE\xFF\0Z\0\xFC"), "", u"Z\u00FC"},
        {"UTF-32LE mark (not read as UTF-16LE)", Bytes("\xFF\xFE\0\0Z\0\0\0\x00\xF6\x01\0"), "", u"Z\U0001F600"},
        {"UTF-32BE mark", Bytes("\0\0\xFE\xFF\0\0\0Z"), "", u"Z"},
        {"header ISO-8859-1 maps every byte", Bytes("Z\xFC \x80"), "text/xml; charset=ISO-8859-1", u"Z\u00FC \u0080"},
        {"header windows-1252, quoted and in capitals; 0x81 is undefined", Bytes("\x80 \x93q\x94 \x81!"),
         "application/rss+xml; CHARSET=\"windows-1252\"", u"\u20AC \u201Cq\u201D \uFFFD!"},
        {"header Shift_JIS", Bytes("\x93\xFA\x96\x7B"), "text/plain;charset=Shift_JIS", u"\u65E5\u672C"},
        {"Shift_JIS that ends inside a character", Bytes("\x93\xFA\x96"), "text/plain; charset=Shift_JIS",
         u"\u65E5\uFFFD"},
        {"header charset utf-16 without a mark: layout from the bytes", Bytes("Z\0\xFC\0"),
         "text/plain; charset=utf-16", u"Z\u00FC"},
        {"declaration names ISO-8859-1", Bytes("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xFC</a>"),
         "text/xml", u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\u00FC</a>"},
        {"declaration in single quotes after a stray line break",
         Bytes("\n<?xml version='1.0' encoding = 'windows-1252'?><a>\x80</a>"), "",
         u"\n<?xml version='1.0' encoding = 'windows-1252'?><a>\u20AC</a>"},
        {"the header's charset beats the declaration",
         Bytes("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xC3\xBC</a>"), "text/xml; charset=utf-8",
         u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\u00FC</a>"},
        {"declaration written in UTF-16LE, no mark", Utf16Bytes(xmlUtf16, false), "text/xml", xmlUtf16},
        {"declaration written in UTF-16BE, no mark", Utf16Bytes(xmlUtf16, true), "", xmlUtf16},
        {"a declaration of UTF-16 in 8-bit bytes is a leftover: UTF-8",
         Bytes("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\xC3\xBC</a>"), "",
         u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u00FC</a>"},
        {"an unknown charset falls back to UTF-8", Bytes("\xC3\xBC"), "text/xml; charset=x-no-such-set", u"\u00FC"},
        {"a charset with converter options is no name: UTF-8", Bytes("\xC3\xBC"),
         "text/xml; charset=ISO-8859-1//IGNORE", u"\u00FC"},
        {"invalid UTF-8: one U+FFFD per bad sequence, the ASCII after it kept", Bytes("a\xC3(b\xFF\xE2\x82"), "",
         u"a\uFFFD(b\uFFFD\uFFFD"},
        {"UTF-16: a lone surrogate and an odd last byte", Bytes("\xFF\xFE\x00\xD8Z\0A"), "", u"\uFFFDZ\uFFFD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DecodeFeedText(row.bytes, row.contentType), row.expected);
        // The function that returns UTF-8 must follow the same rule to the letter, so it gets the
        // same input and the same expectation, converted.
        EXPECT_EQ(DecodeFeedTextUtf8(row.bytes, row.contentType), Utf16ToUtf8(row.expected)) << "as UTF-8";
    }
}

// Text in UTF-16 or UTF-32 without a byte-order mark, as feeds are served:
// with the encoding in the declaration, in the header alone, in neither, or
// contradicted by a header that names what the server sends by default.
TEST(DecodeFeedText, WideTextWithoutAMarkIsKnownByItsZeroBytes) {
    // Holds characters that take one, two, three and four bytes in UTF-8. The last is a surrogate
    // pair in UTF-16 but a single unit in UTF-32, so a mix-up of the two widths cannot go unseen.
    const std::u16string body = u"<rss><title>Z\u00FCrich \u20AC \U0001F600</title></rss>";
    auto declared = [&](const char16_t* encoding) {
        return u"<?xml version=\"1.0\" encoding=\"" + std::u16string(encoding) + u"\"?>" + body;
    };
    // Has an XML declaration that names no encoding. Rows that pass body alone go one step further
    // and have no declaration at all.
    const std::u16string undeclared = u"<?xml version=\"1.0\"?>" + body;
    enum Width { U16, U32 };
    struct Row {
        const char* name;
        Width width;
        // The order in which the bytes are really written. Several rows name another order, width
        // or charset in the header or declaration, and the bytes must win over it. The first '<'
        // shows how: 00 00 00 3C and 3C 00 00 00 are UTF-32, 00 3C and 3C 00 are UTF-16,
        // big-endian first in both cases.
        bool bigEndian;
        // Serves as input and as expected output: the text is encoded, and decoding must give it
        // back unchanged, with the white space before the declaration and any misleading encoding
        // name still in place.
        std::u16string text;
        std::string contentType;
    } rows[] = {
        {"UTF-32BE declared utf-32be", U32, true, declared(u"utf-32be"), ""},
        {"UTF-32LE declared utf-32le", U32, false, declared(u"utf-32le"), "text/xml"},
        {"UTF-32BE declared utf-32", U32, true, declared(u"utf-32"), ""},
        {"UTF-32LE declared UTF-32", U32, false, declared(u"UTF-32"), ""},
        {"UTF-32BE, the charset in the header alone", U32, true, undeclared, "application/xml; charset=utf-32be"},
        {"UTF-32LE, no declaration, header utf-32", U32, false, body, "application/rss+xml; charset=utf-32"},
        {"UTF-32LE, header utf-32be: the bytes' order wins", U32, false, undeclared, "text/xml; charset=utf-32be"},
        {"UTF-32BE against a header charset=utf-8", U32, true, declared(u"utf-32be"), "text/xml; charset=utf-8"},
        {"UTF-32LE against a header charset=ISO-8859-1", U32, false, declared(u"utf-32le"),
         "text/xml; charset=ISO-8859-1"},
        {"UTF-32BE declared as UTF-16", U32, true, declared(u"utf-16"), ""},
        {"UTF-32BE after a line break", U32, true, u"\n" + declared(u"utf-32"), ""},
        {"UTF-32LE after a space, CR LF and a tab", U32, false, u" \r\n\t" + undeclared, "text/xml; charset=utf-8"},
        {"UTF-16BE declared utf-16be", U16, true, declared(u"utf-16be"), ""},
        {"UTF-16LE declared utf-16le", U16, false, declared(u"utf-16le"), ""},
        {"UTF-16BE declared utf-16", U16, true, declared(u"utf-16"), "text/xml"},
        {"UTF-16LE, the charset in the header alone", U16, false, undeclared, "text/xml; charset=utf-16"},
        {"UTF-16BE, no declaration, header utf-16", U16, true, body, "text/xml; charset=utf-16"},
        {"UTF-16BE, header utf-16le: the bytes' order wins", U16, true, undeclared, "text/xml; charset=utf-16le"},
        {"UTF-16LE against a header charset=utf-8", U16, false, declared(u"utf-16"), "text/xml; charset=utf-8"},
        {"UTF-16BE against a header charset=windows-1252", U16, true, declared(u"utf-16be"),
         "text/xml; charset=windows-1252"},
        {"UTF-16LE declared as UTF-32", U16, false, declared(u"utf-32"), ""},
        {"UTF-16LE after a line break", U16, false, u"\r\n" + declared(u"utf-16"), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string bytes = row.width == U32 ? Utf32Bytes(row.text, row.bigEndian)
                                                   : Utf16Bytes(row.text, row.bigEndian);
        EXPECT_EQ(DecodeFeedText(bytes, row.contentType), row.text);
        EXPECT_EQ(DecodeFeedTextUtf8(bytes, row.contentType), Utf16ToUtf8(row.text)) << "as UTF-8";
    }
}

TEST(DecodeFeedText, WhatTheZeroBytesDoNotShowIsNotReadAsWideText) {
    struct Row {
        const char* name;
        // Built with Bytes because of the NULs. In one row the literal is split after \xFF, since
        // the letter a behind it would otherwise be taken as a further hex digit.
        std::string bytes;
        std::string contentType;
        // Expected text with NULs needs an explicit length, as a pointer alone would stop at the
        // first one. In the broken UTF-32BE row, 00 11 00 00 lies past the last code point and 00
        // 00 D8 00 is a surrogate, so each becomes U+FFFD; the a after them is kept, and the two
        // bytes left at the end give one more U+FFFD.
        std::u16string expected;
    } rows[] = {
        {"8-bit text declaring UTF-32 is UTF-8", Bytes("<?xml version=\"1.0\" encoding=\"utf-32\"?><a>\xC3\xBC</a>"),
         "", u"<?xml version=\"1.0\" encoding=\"utf-32\"?><a>\u00FC</a>"},
        {"UTF-32 in octet order 2143 is not read", Bytes("\0\0<\0\0\0a\0"), "", std::u16string(u"\0\0<\0\0\0a\0", 8)},
        {"a wide layout needs four bytes", Bytes("<\0"), "", std::u16string(u"<\0", 2)},
        {"UTF-32 units that are no character, then the text goes on",
         Bytes("\0\0\0<\0\x11\0\0\0\0\xD8\0\0\0\0a\0\0"), "", u"<\uFFFD\uFFFDa\uFFFD"},
        {"the same behind a UTF-32LE mark", Bytes("\xFF\xFE\0\0<\0\0\0\0\0\0\xFF" "a\0\0\0"), "",
         u"<\uFFFDa"},
        {"header utf-32 without a layout: the order from the bytes", Bytes("Z\0\0\0\xFC\0\0\0"),
         "text/plain; charset=utf-32", u"Z\u00FC"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DecodeFeedText(row.bytes, row.contentType), row.expected);
        EXPECT_EQ(DecodeFeedTextUtf8(row.bytes, row.contentType), Utf16ToUtf8(row.expected)) << "as UTF-8";
    }
}

// ---- Retry-After ----

TEST(RetryAfterSeconds, DelaysAndTheThreeDateFormsAreRead) {
    // Now is passed in as a number instead of being read from the clock, so the dates in the table
    // keep their meaning on whatever day the test runs.
    constexpr std::int64_t kNow = 1797933600;  // Tue, 22 Dec 2026 10:00:00 GMT
    // 9 days and 14 hours: 9 * 86400 + 14 * 3600 = 828000. The three date forms of HTTP name the
    // same moment and must all give this value.
    constexpr std::int64_t kToNewYear = 828000;  // to Fri, 01 Jan 2027 00:00:00 GMT
    // Delays too large for 64 bits are held at this value instead of wrapping round:
    // 9223372036854775808 is just one more than it.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Row {
        const char* value;
        // No value means that the header cannot be read; 0 means that it was read and the time has
        // already come. Spacing counts in the form without a comma: a one-digit day is padded to
        // "Jan  1", and "Jan 1" with a single blank is refused. For the two-digit year 76, exactly
        // 50 years are 18263 days or 1577923200 seconds.
        std::optional<std::int64_t> expected;
    } rows[] = {
        {"120", 120},
        {"0", 0},
        {" \t120 ", 120},
        {"00042", 42},
        {"99999999999999999999999", kMax},
        {"9223372036854775808", kMax},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {"1.5", std::nullopt},
        {"12 0", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"soon", std::nullopt},
        {"Fri, 01 Jan 2027 00:00:00 GMT", kToNewYear},
        {"  Fri, 01 Jan 2027 00:00:00 GMT\t", kToNewYear},
        {"Friday, 01-Jan-27 00:00:00 GMT", kToNewYear},
        {"Fri Jan  1 00:00:00 2027", kToNewYear},
        {"Fri Jan 01 00:00:00 2027", kToNewYear},
        {"Tue, 22 Dec 2026 10:00:00 GMT", 0},
        {"Sun, 06 Nov 1994 08:49:37 GMT", 0},
        {"Sun Nov  6 08:49:37 1994", 0},
        {"Thu, 29 Feb 2024 12:00:00 GMT", 0},
        // Two-digit years: at most 50 years ahead stays in this century,
        // one second more is the last century's (and so past).
        {"Tuesday, 22-Dec-76 10:00:00 GMT", 1577923200},
        {"Tuesday, 22-Dec-76 10:00:01 GMT", 0},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 0},
        {"Fri, 01 Jan 2027 00:00:00 UTC", std::nullopt},
        {"Fri, 1 Jan 2027 00:00:00 GMT", std::nullopt},
        {"Fri, 01 Jan 27 00:00:00 GMT", std::nullopt},
        {"Fri, 01 Jan 2027 00:00:00 GMT x", std::nullopt},
        {"Fri, 01 Jan 2027 24:00:00 GMT", std::nullopt},
        {"Mon, 29 Feb 2027 00:00:00 GMT", std::nullopt},
        {"Fri, 32 Jan 2027 00:00:00 GMT", std::nullopt},
        {"Fri, 01 Foo 2027 00:00:00 GMT", std::nullopt},
        {"Fri Jan 1 00:00:00 2027", std::nullopt},
        {"Fri, 01-Jan-27 00:00:00 GMT", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("\"") + row.value + "\"");
        EXPECT_EQ(RetryAfterSeconds(row.value, kNow), row.expected);
    }
    // With the smallest possible now, the plain difference to the date would not fit in 64 bits,
    // so the result has to stop at the maximum.
    EXPECT_EQ(RetryAfterSeconds("Fri, 01 Jan 2027 00:00:00 GMT", std::numeric_limits<std::int64_t>::min()), kMax)
        << "a far-off now does not overflow";
}

// ---- transfers ----

class HttpGetTest : public ::testing::Test {
protected:
    // Sets the address and leaves the other fields at their defaults. Tests that need a limit, a
    // sink or a cancel flag start from this and change just that field.
    HttpRequest RequestFor(const std::string& path) const {
        HttpRequest r;
        r.url = server.Url(path);
        return r;
    }
    HttpResponse Get(const std::string& path) const { return HttpGet(RequestFor(path)); }

    // GoogleTest builds a new fixture for each test, so replies and hit counts do not carry over
    // from one test to the next. Within a test they do, which is why some tests below count
    // upwards.
    HttpTestServer server;
};

TEST_F(HttpGetTest, AnErrorStatusIsAnAnswerNotAFailure) {
    struct Row {
        const char* name;
        int status;
    } rows[] = {{"ok", 200}, {"not found", 404}, {"server error", 500}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A path for each status keeps the hit counts of the rows apart, so exactly one request
        // can be demanded per row.
        std::string path = "/status" + std::to_string(row.status);
        server.On(path, Reply()
                            .Status(row.status)
                            .Header("Content-Type", "text/plain; charset=utf-8")
                            .Body("page " + std::to_string(row.status)));
        HttpResponse r = Get(path);
        // hr tells whether the transfer worked, status what the server said. A caller that looks
        // only at hr would take a 404 page for the content it asked for.
        EXPECT_EQ(r.hr, S_OK);
        EXPECT_EQ(r.failedAt, HttpStage::None);
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.body, "page " + std::to_string(row.status));
        EXPECT_EQ(r.contentType, "text/plain; charset=utf-8");
        // ASSERT, because the next line takes the first recorded request and there has to be one.
        ASSERT_EQ(server.Hits(path), 1);
        EXPECT_EQ(server.Requests(path)[0].method, "GET");
    }
}

TEST_F(HttpGetTest, FeedRequestAsksForUtf8AndDecodesTheBody) {
    // The three bytes between the tags are valid only by the header's charset: in windows-1252, 93
    // 80 94 are an opening quote, the euro sign and a closing quote. Read as UTF-8 they would be
    // broken sequences.
    server.On("/feed", Reply()
                           .Header("Content-Type", "application/rss+xml; charset=windows-1252")
                           .Body(Bytes("<rss>\x93\x80\x94</rss>")));
    server.On("/gone", Reply().Status(404).Body("gone"));

    // The query is part of the request but not of the lookup: the server answers with the reply
    // set for /feed and counts the hit there, while the recorded target still shows ?day=1.
    FeedResponse feed = HttpGetFeed(Utf8ToUtf16(server.Url("/feed?day=1")));
    EXPECT_EQ(feed.hr, S_OK);
    EXPECT_EQ(feed.status, 200);
    // text is UTF-8 whatever the server sent; it is converted here only to compare it with a
    // UTF-16 literal.
    EXPECT_EQ(Utf8ToUtf16(feed.text), u"<rss>\u201C\u20AC\u201D</rss>");
    ASSERT_EQ(server.Hits("/feed"), 1);
    EXPECT_EQ(server.Requests("/feed")[0].target, "/feed?day=1");
    // The feed request sends a header that is really named charset. It is not a parameter of
    // Accept or Content-Type, so it has to be looked up under that name.
    EXPECT_EQ(server.Requests("/feed")[0].Header("charset"), "UTF-8");

    FeedResponse gone = HttpGetFeed(Utf8ToUtf16(server.Url("/gone")));
    EXPECT_EQ(gone.hr, S_OK);
    EXPECT_EQ(gone.status, 404);
}

TEST_F(HttpGetTest, TheFeedTellsTheAddressItCameFrom) {
    server.On("/feed.xml", Reply().Header("Content-Type", "text/xml").Body("<rss/>"));
    server.On("/moved", Redirect(301, server.Url("/feed.xml")));
    // Two hops, the first with a relative Location: /rss leads to /moved, which leads to
    // /feed.xml. The reported address must be the end of the chain and not the first hop.
    server.On("/rss", Redirect(302, "/moved"));
    struct Row {
        const char* name;
        std::string path;
        std::string arrivesAt;
    } rows[] = {
        {"no redirect", "/feed.xml?page=2", "/feed.xml?page=2"},
        {"one permanent redirect", "/moved", "/feed.xml"},
        {"a relative redirect to another", "/rss", "/feed.xml"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FeedResponse feed = HttpGetFeed(Utf8ToUtf16(server.Url(row.path)));
        EXPECT_EQ(feed.hr, S_OK);
        EXPECT_EQ(feed.text, "<rss/>");
        // The address is absolute and keeps the query, as the first row shows with ?page=2, even
        // where the redirect itself gave only a path.
        EXPECT_EQ(Utf16ToUtf8(feed.address), server.Url(row.arrivesAt));
    }
    // No reply is set for /nowhere, so the server's own 404 ends the chain.
    server.On("/gone", Redirect(302, "/nowhere"));
    FeedResponse gone = HttpGetFeed(Utf8ToUtf16(server.Url("/gone")));
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(Utf16ToUtf8(gone.address), server.Url("/nowhere")) << "an error page is at an address too";
    EXPECT_EQ(HttpGetFeed(u"feed.xml").address, u"") << "no request, no address";
}

TEST_F(HttpGetTest, ValidatorsAndRetryAfterComeFromTheFinalResponse) {
    // The redirect carries all three headers with values of its own. If headers were collected
    // over the whole chain without starting afresh at each response, these would show up in the
    // result.
    server.On("/old", Redirect(301, "/feed.xml")
                          .Header("ETag", "\"redirect\"")
                          .Header("Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT")
                          .Header("Retry-After", "5"));
    server.On("/feed.xml", Reply()
                               .Header("etag", "  W/\"v2\"\t")
                               .Header("Last-Modified", "Tue, 22 Dec 2026 09:00:00 GMT")
                               .Body("<rss/>"));
    server.On("/busy", Reply().Status(503).Header("Retry-After", " 120 ").Body("later"));

    FeedResponse moved = HttpGetFeed(Utf8ToUtf16(server.Url("/old")));
    EXPECT_EQ(moved.hr, S_OK);
    // White space around the value goes, and the lower-case header name is found too. The W/
    // prefix and the quotes stay: they are part of the validator and have to be sent back
    // unchanged in If-None-Match.
    EXPECT_EQ(moved.etag, "W/\"v2\"");
    EXPECT_EQ(moved.lastModified, "Tue, 22 Dec 2026 09:00:00 GMT");
    // This is the sharpest check for leftovers. The final response has no Retry-After at all, so
    // nothing overwrites the redirect's 5; it must have been cleared.
    EXPECT_EQ(moved.retryAfter, "") << "the redirect's own header is not the answer's";

    HttpResponse busy = Get("/busy");
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(busy.retryAfter, "120");
    // A header that the server did not send is an empty string here.
    EXPECT_EQ(busy.etag, "");
}

TEST_F(HttpGetTest, AConditionalFeedRequestTakesANotModifiedAnswer) {
    // A 304 has no body, yet this one still names a charset. Decoding nothing as UTF-16 has to
    // give an empty text and not a replacement character.
    server.On("/feed.xml", Reply()
                               .Status(304)
                               .Header("ETag", "\"v2\"")
                               .Header("Content-Type", "text/xml; charset=utf-16"));
    const std::vector<std::pair<std::string, std::string>> conditions = {
        {"If-None-Match", "\"v2\""}, {"If-Modified-Since", "Tue, 22 Dec 2026 09:00:00 GMT"}};
    FeedResponse feed = HttpGetFeed(Utf8ToUtf16(server.Url("/feed.xml")), nullptr, FEED_TIMEOUT_MS, conditions);
    EXPECT_EQ(feed.hr, S_OK);
    // Not modified counts as a completed transfer. The caller recognises it by the status, since
    // text is empty just as it would be for an empty feed.
    EXPECT_EQ(feed.failedAt, HttpStage::None);
    EXPECT_EQ(feed.status, 304);
    EXPECT_EQ(feed.text, "");
    EXPECT_EQ(feed.etag, "\"v2\"");
    ASSERT_EQ(server.Hits("/feed.xml"), 1);
    const auto request = server.Requests("/feed.xml")[0];
    // The quotes of the validator must arrive at the server as they were given.
    EXPECT_EQ(request.Header("If-None-Match"), "\"v2\"");
    EXPECT_EQ(request.Header("If-Modified-Since"), "Tue, 22 Dec 2026 09:00:00 GMT");
    EXPECT_EQ(request.Header("charset"), "UTF-8") << "the feed's own header stays";
}

TEST_F(HttpGetTest, RequestHeadersFollowTheRequest) {
    server.On("/h", Reply().Body("x"));
    // Both requests go to the same path one after the other, so the recorded list holds the plain
    // one first and the dressed one second.
    HttpRequest plain = RequestFor("/h");
    HttpRequest dressed = RequestFor("/h");
    dressed.noCache = true;
    dressed.userAgent = "Zandelle Docklet/1.0";
    dressed.headers = {{"X-Extra", "yes"}};
    ASSERT_EQ(HttpGet(plain).hr, S_OK);
    ASSERT_EQ(HttpGet(dressed).hr, S_OK);

    auto seen = server.Requests("/h");
    ASSERT_EQ(seen.size(), 2u);
    // Compared with nullopt and not with an empty string: the header must be absent, not merely
    // blank.
    EXPECT_EQ(seen[0].Header("User-Agent"), std::nullopt) << "no agent unless one is given";
    EXPECT_EQ(seen[0].Header("Pragma"), std::nullopt);
    EXPECT_EQ(seen[0].Header("Cache-Control"), std::nullopt);
    EXPECT_EQ(seen[1].Header("User-Agent"), "Zandelle Docklet/1.0");
    EXPECT_EQ(seen[1].Header("Pragma"), "no-cache");
    EXPECT_EQ(seen[1].Header("Cache-Control"), "no-cache");
    EXPECT_EQ(seen[1].Header("X-Extra"), "yes");
}

TEST_F(HttpGetTest, RedirectsAreFollowed) {
    server.On("/target", Reply().Body("arrived"));
    struct Row {
        const char* name;
        int status;
        std::string location;
    } rows[] = {
        {"301 to an absolute address", 301, server.Url("/target")},
        {"302 to a relative address", 302, "/target"},
        {"307", 307, "/target"},
        {"308", 308, server.Url("/target")},
    };
    // The target is shared by all rows and its hit count keeps growing, so the expected number
    // grows with it: 1 after the first row, 4 after the last.
    int arrivals = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string from = "/from" + std::to_string(row.status);
        server.On(from, Redirect(row.status, row.location));
        HttpResponse r = Get(from);
        EXPECT_EQ(r.hr, S_OK);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "arrived");
        EXPECT_EQ(r.effectiveUrl, server.Url("/target"));
        EXPECT_EQ(server.Hits(from), 1);
        // GoogleTest evaluates the arguments of EXPECT_EQ once, so the increment is counted once
        // per row. A count that grows faster would mean that one request reached the target twice.
        EXPECT_EQ(server.Hits("/target"), ++arrivals);
    }
}

TEST_F(HttpGetTest, TenRedirectsAreFollowedButNotEleven) {
    // /hop<n> redirects to /hop<n-1>; /hop0 answers.
    server.On("/hop0", Reply().Body("end"));
    for (int n = 1; n <= 11; ++n) server.On("/hop" + std::to_string(n), Redirect(302, "/hop" + std::to_string(n - 1)));

    // From /hop10 it takes exactly ten redirects to reach /hop0, the highest number that is
    // allowed.
    HttpResponse ten = Get("/hop10");
    EXPECT_EQ(ten.hr, S_OK);
    EXPECT_EQ(ten.body, "end");
    EXPECT_EQ(server.Hits("/hop0"), 1);

    HttpResponse eleven = Get("/hop11");
    EXPECT_EQ(eleven.hr, E_FAIL);
    // The stage is Headers because the chain breaks at a response whose headers say to go on,
    // before any final body.
    EXPECT_EQ(eleven.failedAt, HttpStage::Headers);
    // /hop1 was passed once by the first request and once by this one. From /hop11 the tenth
    // redirect leads to /hop1, and the redirect which that one answers with is the eleventh.
    EXPECT_EQ(server.Hits("/hop1"), 2) << "the eleventh redirect is read";
    EXPECT_EQ(server.Hits("/hop0"), 1) << "but not followed";
}

TEST_F(HttpGetTest, ARedirectToAnotherSchemeIsRefused) {
    std::string ftpOnLoopback = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/x";
    // The array keeps a pointer into ftpOnLoopback, so that string must stay alive and unchanged
    // until the loop is done.
    const char* targets[] = {"file:///etc/passwd", ftpOnLoopback.c_str(), "gopher://127.0.0.1/"};
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        // Setting a reply again for the same path replaces the one from the previous row.
        server.On("/away", Redirect(302, target));
        HttpResponse r = Get("/away");
        // The 302 itself is not handed back as an answer. A redirect that cannot be followed is a
        // failed transfer, unlike an error status, and the empty body shows that nothing was read
        // from the target.
        EXPECT_EQ(r.hr, E_FAIL);
        EXPECT_EQ(r.failedAt, HttpStage::Headers) << "the address was fine; its answer cannot be followed";
        EXPECT_EQ(r.body, "");
    }
    EXPECT_EQ(server.Hits("/x"), 0);
}

TEST(HttpGet, AnAddressWithoutUsableSchemeOrHostFailsBeforeAnyConnection) {
    struct Row {
        const char* name;
        const char* url;
    } rows[] = {
        {"empty", ""},
        {"no scheme", "127.0.0.1:1/feed"},
        {"a file", "file:///etc/passwd"},
        {"ftp", "ftp://127.0.0.1:1/"},
        {"no host", "http://"},
        {"a port but no host", "http://:80/feed"},
        {"an empty authority, which libcurl would read as a host", "http:///feed"},
        {"a backslash for the authority", "http://\\\\feed/x"},
        {"not an address", "strip of the day"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HttpRequest request;
        // The address goes in exactly as written, without RequestFor, which would put the test
        // server's scheme and host in front of it.
        request.url = row.url;
        HttpResponse r = HttpGet(request);
        EXPECT_EQ(r.hr, E_FAIL);
        // Address separates a mistake in the text of the address from an attempt to connect that
        // failed, which is reported as Connect. Status 0 means that no response arrived.
        EXPECT_EQ(r.failedAt, HttpStage::Address);
        EXPECT_EQ(r.status, 0);
    }
}

TEST(HttpGet, ConnectionFailuresHaveTheirOwnCodes) {
    // Holds the port that refuses connections. It stays in scope for the whole test, so the port
    // is still held when the row that uses it runs.
    testsupport::RefusingPort refusing;
    // glibc hands a .invalid name to the name server like any other, so a
    // plain "nonexistent.invalid" would leave the machine. A label longer than
    // 63 bytes cannot be put into a DNS query at all: the lookup fails here,
    // at once, with or without a network.
    std::string unresolvable = "http://" + std::string(64, 'x') + ".invalid/feed";
    struct Row {
        const char* name;
        std::string url;
        // The two causes share the stage Connect, as a failed name lookup counts as part of
        // connecting. Only this code tells an unknown host from a host that does not accept the
        // connection.
        HRESULT hr;
    } rows[] = {
        {"nothing listens", "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/", INET_E_CANNOT_CONNECT},
        {"the host has no address", unresolvable, INET_E_RESOURCE_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HttpRequest request;
        request.url = row.url;
        HttpResponse r = HttpGet(request);
        EXPECT_EQ(r.hr, row.hr);
        EXPECT_EQ(r.failedAt, HttpStage::Connect);
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(HttpGetTest, AStalledServerTimesOut) {
    // Its own path /stall gets its behaviour anew in each row, so this redirect can be set once
    // and leads to whichever stall the row asks for.
    server.On("/to-stall", Redirect(302, "/stall"));
    struct Row {
        const char* name;
        const char* path;
        Behaviour behaviour;
        // The stage belongs to the last response of a chain. In the third row the redirect's
        // headers did arrive in full, but the final response sent none, so Headers is expected and
        // not Body.
        HttpStage stage;
    } rows[] = {
        {"nothing comes back", "/stall", Behaviour::StallSilently, HttpStage::Headers},
        {"the headers come, the body does not", "/stall", Behaviour::StallAfterHeaders, HttpStage::Body},
        {"a redirect's headers do not count for the final response", "/to-stall", Behaviour::StallSilently,
         HttpStage::Headers},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.On("/stall", Reply().Body("never sent").Behave(row.behaviour));
        HttpRequest request = RequestFor(row.path);
        // The shortest whole number of seconds, so that each row ends soon. This is the rule for
        // transfers without progress; the limit on the total time is tested separately below.
        request.lowSpeedTimeSeconds = 1;
        HttpResponse r = HttpGet(request);
        EXPECT_EQ(r.hr, INET_E_CONNECTION_TIMEOUT);
        EXPECT_EQ(r.failedAt, row.stage);
    }
}

// The overall limits stay in force after a failed ASSERT too.
class ScopedTimeoutOverride {
public:
    // The override is set through a free function and not on a request, so it would outlast the
    // test that set it. Tying it to a scope keeps it from shortening transfers in later tests.
    explicit ScopedTimeoutOverride(long ms) { SetHttpTimeoutOverride(ms); }
    // Zero stands for no override.
    ~ScopedTimeoutOverride() { SetHttpTimeoutOverride(0); }
};

// Two bytes a second keep well clear of the low-speed rule; only the overall
// limit ends such a transfer, in the stage it reached.
TEST_F(HttpGetTest, ATricklingServerIsCutOffByTheOverallLimit) {
    // At two bytes a second these 200 bytes would need 100 seconds, so a limit of one second ends
    // the transfer long before the body is complete.
    const std::string body(200, 't');
    struct Row {
        const char* name;
        Behaviour behaviour;
        HttpStage stage;
    } rows[] = {
        {"the headers trickle", Behaviour::Trickle, HttpStage::Headers},
        {"the body trickles", Behaviour::TrickleBody, HttpStage::Body},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.On("/trickle", Reply().Body(body).Behave(row.behaviour));
        HttpRequest request = RequestFor("/trickle");
        request.timeoutMs = 1000;
        HttpResponse r = HttpGet(request);
        EXPECT_EQ(r.hr, INET_E_CONNECTION_TIMEOUT);
        EXPECT_EQ(r.failedAt, row.stage);
        // The bytes that had arrived before the cut are not handed on as if they were the whole
        // answer.
        EXPECT_EQ(r.body, "");
    }

    // The feed request carries a limit of its own; the override shortens it.
    server.On("/feed", Reply().Body("<rss>" + body + "</rss>").Behave(Behaviour::TrickleBody));
    // Placed after the loop, so the rows above are ended by their own timeoutMs alone. HttpGetFeed
    // is called with its default limit here; without the override this transfer would run on
    // towards that.
    ScopedTimeoutOverride shortened(1000);
    FeedResponse feed = HttpGetFeed(Utf8ToUtf16(server.Url("/feed")));
    EXPECT_EQ(feed.hr, INET_E_CONNECTION_TIMEOUT);
    EXPECT_EQ(feed.text, "");
}

TEST_F(HttpGetTest, ABodyBeyondTheLimitFails) {
    constexpr std::size_t kLimit = 1000;
    struct Row {
        const char* name;
        std::size_t size;
        // Whether the reply announces its size. With an announced length the excess can be seen at
        // once; without it, it shows only as the bytes are counted.
        bool contentLength;
        bool sink;
        // The limit is inclusive: 1000 bytes pass and 1001 fail.
        bool fits;
    } rows[] = {
        {"exactly the limit", kLimit, true, false, true},
        {"exactly the limit, length not announced", kLimit, false, false, true},
        {"one byte over, announced", kLimit + 1, true, false, false},
        {"over, not announced: counted as it arrives", 50 * kLimit, false, false, false},
        {"over, not announced, into a sink", 50 * kLimit, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Reply big = Reply().Body(std::string(row.size, 'b'));
        big.contentLength = row.contentLength;
        server.On("/big", big);
        HttpRequest request = RequestFor("/big");
        request.maxBody = kLimit;
        std::size_t sunk = 0;
        if (row.sink)
            request.sink = [&](const char*, std::size_t n) {
                sunk += n;
                return true;
            };
        HttpResponse r = HttpGet(request);
        if (row.fits) {
            EXPECT_EQ(r.hr, S_OK);
            EXPECT_EQ(r.body.size(), row.size);
        } else {
            EXPECT_EQ(r.hr, E_FAIL);
            EXPECT_EQ(r.failedAt, HttpStage::Body);
            EXPECT_EQ(r.body, "");
            // A sink may already hold a part when the transfer fails, but never more than the
            // limit. Whoever writes to a file this way has to discard it when hr is not S_OK. In
            // the rows without a sink the counter stays 0.
            EXPECT_LE(sunk, kLimit);
        }
    }
}

TEST_F(HttpGetTest, ABodyCutShortFails) {
    server.On("/cut", Reply().Body("the first part").Behave(Behaviour::CutBody));
    HttpResponse r = Get("/cut");
    EXPECT_EQ(r.hr, E_FAIL);
    EXPECT_EQ(r.failedAt, HttpStage::Body);
    // The status had arrived before the connection broke, so 200 can stand beside a failure.
    // Success has to be read from hr first.
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "") << "half a body is not handed on";
}

TEST_F(HttpGetTest, TheSinkReceivesEveryByteInOrder) {
    std::string image;
    // 7 and 256 have no common factor, so every run of 256 bytes holds each value once: 0, 7, 14
    // and so on. Because the pattern repeats after 256 bytes, the full comparison of length and
    // content is needed to notice a lost piece.
    for (int i = 0; i < 300000; ++i) image += static_cast<char>((i * 7) % 256);  // every byte value, NUL too
    server.On("/image", Reply().Header("Content-Type", "image/png").Body(image));

    HttpRequest request = RequestFor("/image");
    std::string received;
    request.sink = [&](const char* data, std::size_t n) {
        // Appended with its length, as the data holds NULs and is not a C string.
        received.append(data, n);
        return true;
    };
    HttpResponse r = HttpGet(request);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.contentType, "image/png");
    EXPECT_EQ(r.body, "") << "a sink's bytes are not kept twice";
    // EXPECT_TRUE instead of EXPECT_EQ, so a failure prints the two sizes and not 300,000 binary
    // bytes.
    EXPECT_TRUE(received == image) << received.size() << " bytes of " << image.size();

    // A sink that returns false ends the transfer. That is reported as E_FAIL; E_ABORT is what a
    // raised cancel flag gives.
    request.sink = [](const char*, std::size_t) { return false; };
    HttpResponse refused = HttpGet(request);
    EXPECT_EQ(refused.hr, E_FAIL);
    EXPECT_EQ(refused.failedAt, HttpStage::Body);
}

TEST_F(HttpGetTest, RaisingTheCancelFlagAborts) {
    // Two paths, so a late hit from the first transfer cannot raise the flag
    // for the second one early.
    server.On("/slow-first", Reply().Body("never sent").Behave(Behaviour::StallAfterHeaders));
    server.On("/slow", Reply().Body("never sent").Behave(Behaviour::StallAfterHeaders));

    std::atomic<bool> raised{true};
    HttpRequest before = RequestFor("/slow-first");
    // The request only keeps a pointer, so the flag has to live until HttpGet returns.
    before.cancel = &raised;
    EXPECT_EQ(HttpGet(before).hr, E_ABORT) << "raised before the start";

    // Raised while the transfer waits for a body that never comes; the stall
    // limit stays at its full length, so only the flag can end it in time.
    std::atomic<bool> cancel{false};
    HttpRequest during = RequestFor("/slow");
    during.cancel = &cancel;
    std::thread raiser([&] {
        // Waits until the request has reached the server instead of sleeping for a guessed time,
        // so the flag is raised during the transfer and not before it.
        server.WaitForHits("/slow", 1);
        cancel = true;
    });
    HttpResponse r = HttpGet(during);
    // Joined before the flag and the server go out of scope, since the thread uses both by
    // reference; destroying a thread that is still joinable would end the program.
    raiser.join();
    EXPECT_EQ(r.hr, E_ABORT);
    EXPECT_EQ(r.failedAt, HttpStage::Body);
}

TEST_F(HttpGetTest, TransfersRunOnManyThreadsAtOnce) {
    server.On("/shared", Reply().Body("same for all"));
    constexpr int kThreads = 8;
    // Given its full size before the threads start. Each thread writes only its own element and
    // the vector does not move, so no lock is needed.
    std::vector<HttpResponse> results(kThreads);
    std::vector<std::thread> threads;
    // i is copied, as it changes while the threads are running; the rest is taken by reference and
    // outlives the joins below.
    for (int i = 0; i < kThreads; ++i) threads.emplace_back([&, i] { results[i] = Get("/shared"); });
    for (std::thread& t : threads) t.join();
    for (const HttpResponse& r : results) {
        EXPECT_EQ(r.hr, S_OK);
        EXPECT_EQ(r.body, "same for all");
    }
    // One hit for each thread shows that every transfer really went to the server and none was
    // given another one's answer.
    EXPECT_EQ(server.Hits("/shared"), kThreads);
}

// The transfers run in helper processes; these see them from outside.
class TransferHelpers : public HttpGetTest {
protected:
    // A mark in the environment the helpers inherit, so this test finds its
    // own among the helpers of tests running beside it.
    void SetUp() override {
        HttpGetTest::SetUp();
        // Process id and test name together tell apart test programs that run side by side as well
        // as tests within one program. The full NAME=value form is kept because that is how an
        // entry stands in /proc.
        mark_ = "ZANDELLE_TEST_HELPER_MARK=" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // setenv wants the value alone, so the part up to and including '=' is cut off. It has to
        // be set before the first transfer of the test, as a helper takes the environment over
        // when it starts and one started earlier does not carry the mark.
        setenv("ZANDELLE_TEST_HELPER_MARK", mark_.substr(mark_.find('=') + 1).c_str(), 1);
    }
    void TearDown() override {
        // Removed again, so that helpers started later for other tests do not inherit this test's
        // mark.
        unsetenv("ZANDELLE_TEST_HELPER_MARK");
        HttpGetTest::TearDown();
    }
    // Finds the helpers by the environment they were started with, as /proc/<pid>/environ shows
    // it. The test process does not find itself: a variable added by setenv while running does not
    // appear in its own file.
    std::vector<pid_t> Helpers() const {
        std::vector<pid_t> found;
        DIR* proc = opendir("/proc");
        // If /proc could not be opened, the condition gives null at once and the result is an
        // empty list.
        while (dirent* e = proc ? readdir(proc) : nullptr) {
            // Entries such as "self" or "." do not begin with a digit, so atoi gives 0 and they
            // are skipped below.
            const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
            if (pid <= 0) continue;
            // A process may end during the walk or belong to another user. Its file then cannot be
            // read, the text stays empty and the process simply does not match.
            std::ifstream environ("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
            std::string all((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
            // The entries are separated by NULs. Searching with the NUL behind the mark keeps a
            // test whose name is the beginning of another's from matching it; ends_with covers a
            // last entry that has no NUL after it.
            if (all.find(std::string(mark_) + '\0') != std::string::npos || all.ends_with(mark_))
                found.push_back(pid);
        }
        if (proc) closedir(proc);
        return found;
    }

private:
    std::string mark_;
};

TEST_F(TransferHelpers, OneHelperServesTransfersInTurnAndTheDockNeverMapsLibcurl) {
    server.On("/one", Reply().Body("first"));
    server.On("/two", Reply().Body("second"));
    EXPECT_EQ(Get("/one").body, "first");
    const std::vector<pid_t> after = Helpers();
    EXPECT_EQ(after.size(), 1u);
    EXPECT_EQ(Get("/two").body, "second");
    // The same process id, not just the same number of helpers: a new helper that replaced the old
    // one would also leave a count of 1.
    EXPECT_EQ(Helpers(), after) << "the idle helper took the second transfer";

    // The kernel lists every file mapped into a process here, shared libraries included. It is
    // read after two transfers, so a library loaded on first use would show up too.
    std::ifstream maps("/proc/self/maps");
    std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.find("libcurl"), std::string::npos);
}

TEST_F(TransferHelpers, AHelperThatEndedWhileIdleIsReplaced) {
    server.On("/again", Reply().Body("still here"));
    ASSERT_EQ(Get("/again").body, "still here");
    // SIGKILL leaves the helper no chance to say goodbye, so its end has to be noticed at the next
    // transfer.
    for (pid_t pid : Helpers()) ::kill(pid, SIGKILL);
    // Waits at most 500 * 10 ms = 5 seconds for the helpers to disappear. Without this the next
    // transfer could start while the old helper is still alive. A process that is dead but not yet
    // reaped shows an empty environment, so it no longer counts.
    for (int i = 0; i < 500 && !Helpers().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The caller sees an ordinary success: replacing the helper must not cost a failed transfer.
    const HttpResponse r = Get("/again");
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.body, "still here");
}

TEST_F(TransferHelpers, AStoppedTransferLeavesItsHelperForTheNext) {
    server.On("/stall", Reply().Body("never sent").Behave(Behaviour::StallAfterHeaders));
    server.On("/next", Reply().Body("next one"));
    std::atomic<bool> cancel{false};
    HttpRequest request = RequestFor("/stall");
    request.cancel = &cancel;
    std::thread stopper([&] {
        server.WaitForHits("/stall", 1);
        // The flag is raised before CancelTransfers is called, so a transfer that looks at it
        // because of that call finds it set. The address of the flag, the same one the request
        // carries, tells which transfers are meant.
        cancel = true;
        CancelTransfers(&cancel);
    });
    EXPECT_EQ(HttpGet(request).hr, E_ABORT);
    stopper.join();
    // The list is taken after the stop and is the measure for the rest of the test: the later
    // checks compare process ids with it, so a helper that was killed and replaced would be
    // noticed.
    const std::vector<pid_t> helpers = Helpers();
    EXPECT_EQ(helpers.size(), 1u);

    // The stall limit is far off: only the stop ended the first transfer,
    // and the same helper takes the next.
    EXPECT_EQ(Get("/next").body, "next one");
    EXPECT_EQ(Helpers(), helpers);

    request.url = server.Url("/next");
    // The request is used again, but its flag is still raised; left in place it would end the next
    // transfer with E_ABORT before it began.
    request.cancel = nullptr;
    request.sink = [](const char*, std::size_t) { return false; };
    const HttpResponse refused = HttpGet(request);
    // The other way to stop early: the sink refuses the data after the headers have arrived. The
    // status is therefore known, and the result is E_FAIL and not E_ABORT.
    EXPECT_EQ(refused.hr, E_FAIL);
    EXPECT_EQ(refused.failedAt, HttpStage::Body);
    EXPECT_EQ(refused.status, 200);
    // The helper has to survive this kind of stop as well and stay the same process.
    EXPECT_EQ(Helpers(), helpers);
}

}  // namespace
}  // namespace platform
