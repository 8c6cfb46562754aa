/*
 * Runs ExtractImageLink and DecodeUrlText over tables of inputs and compares what they find. The
 * image expression picks an address out of a description; the file-name expression is then applied
 * to that address, and its match is decoded into the name. Extract passes the expressions as text
 * for one call, while tests that pass a stop flag or a compiled set use
 * CompileImageLinkExpressions and must free the set afterwards. Large inputs check that a search
 * ends within its limits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "core/profiles.h"
#include "retrieval/image_link.h"

using namespace zandelle;

namespace {

struct Found {
    bool found;
    std::string url, name;
};

Found Extract(const std::string& description, const char16_t* imageExpr = DEFAULT_REGEX_IMAGE_URL,
              const char16_t* nameExpr = DEFAULT_REGEX_IMAGE_FILE_NAME) {
    // Both buffers start as "unset" so that a row can tell a buffer left alone, as on failure,
    // from one set to an empty string.
    WCHAR url[IMAGE_URL_CAPACITY] = u"unset";
    WCHAR name[IMAGE_FILE_NAME_CAPACITY] = u"unset";
    BOOL found = ExtractImageLink(Utf8ToUtf16(description).c_str(), imageExpr, nameExpr, url, name);
    return {found != FALSE, Utf16ToUtf8(WideView(url)), Utf16ToUtf8(WideView(name))};
}

}  // namespace

// In the percent row the file-name expression does not match "%", so the name found at the end of
// "b%20c.gif" begins after it and is "20c.gif".
TEST(ImageLink, WithTheDefaultExpressions) {
    struct Row {
        const char* what;
        std::string description;
        bool found;
        const char* url;
        const char* name;
    } rows[] = {
        {"the query is left out of the address", "<img src=\"http://x.com/a/strip123.gif?w=900\" />", true,
         "http://x.com/a/strip123.gif", "strip123.gif"},
        {"the first of two addresses, whatever its type",
         "<img src=\"https://x.com/b.png\"><img src=\"http://x.com/a.gif\">", true, "https://x.com/b.png", "b.png"},
        {"jpeg is not one of the endings", "<img src=\"http://x.com/a.jpeg\">", false, "unset", "unset"},
        {"a percent escape stops the file name", "http://x.com/b%20c.gif", true, "http://x.com/b%20c.gif",
         "20c.gif"},
        {"no address at all", "<p>No picture today</p>", false, "unset", "unset"},
        {"an empty description", "", false, "unset", "unset"},
        {"ftp addresses count too", "see ftp://files.example/strips/x1.jpg here", true,
         "ftp://files.example/strips/x1.jpg", "x1.jpg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Found f = Extract(row.description);
        EXPECT_EQ(f.found, row.found);
        EXPECT_EQ(f.url, row.url);
        EXPECT_EQ(f.name, row.name);
    }
}

// In the first row the wider name expression takes "a%20b+c%41.gif" whole; %20 and the plus become
// blanks and %41 becomes A, giving "a b cA.gif". An expression that does not compile counts as
// nothing found. Only the name is compared here, not the address.
TEST(ImageLink, OtherExpressions) {
    struct Row {
        const char* what;
        std::string description;
        const char16_t* imageExpr;
        const char16_t* nameExpr;
        bool found;
        const char* name;
    } rows[] = {
        {"plus and percent escapes decode", "http://x.com/a%20b+c%41.gif", DEFAULT_REGEX_IMAGE_URL, u"[\\w%+.]*$",
         true, "a b cA.gif"},
        {"a match that ends in a slash gives an empty name", "go to http://x.com/ now", u"https?://[a-z.]+/",
         DEFAULT_REGEX_IMAGE_FILE_NAME, true, ""},
        {"an address with its query: the name before the question mark", "http://x.com/s/day7.gif?size=2",
         u"https?://\\S*", DEFAULT_REGEX_IMAGE_FILE_NAME, true, "day7.gif"},
        {"a rejected image expression finds nothing", "http://x.com/a.gif", u"(", DEFAULT_REGEX_IMAGE_FILE_NAME,
         false, "unset"},
        {"a rejected file-name expression finds nothing", "http://x.com/a.gif", DEFAULT_REGEX_IMAGE_URL, u"[a-",
         false, "unset"},
        {"non-ASCII text is matched as UTF-8", "<img src='http://x.com/Stra\xC3\x9F" "e.png'>",
         u"http://[^']*", u"[^/]*$", true, "Stra\xC3\x9F" "e.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Found f = Extract(row.description, row.imageExpr, row.nameExpr);
        EXPECT_EQ(f.found, row.found);
        EXPECT_EQ(f.name, row.name);
    }
}

TEST(ImageLink, AnAddressLongerThan260BytesIsDropped) {
    const std::string path(300, 'a');
    // The address is 13 + 300 + 4 = 317 bytes long and is dropped whole, not cut; the next one has
    // 217 and is kept.
    EXPECT_FALSE(Extract("http://x.com/" + path + ".gif").found);
    EXPECT_TRUE(Extract("http://x.com/" + path.substr(0, 200) + ".gif").found);
}

TEST(ImageLink, AHugeDescriptionDoesNotOverflowTheStack) {
    // Thirty thousand word characters for the file-name expression, and a
    // description of several megabytes for the address expression.
    const std::string longName(30000, 'w');
    WCHAR name[IMAGE_FILE_NAME_CAPACITY];
    // ".*" makes the entire 30000 characters the address, so the file-name expression gets a very
    // long run to work on.
    IMAGE_LINK_EXPRESSIONS e = CompileImageLinkExpressions(u".*", DEFAULT_REGEX_IMAGE_FILE_NAME);
    WCHAR url[IMAGE_URL_CAPACITY];
    EXPECT_FALSE(ExtractImageLink(Utf8ToUtf16(longName).c_str(), e, url, name)) << "over 260 bytes: dropped";
    FreeImageLinkExpressions(e);

    // Just over four million filler characters stand before the only address, so the search has to
    // cross all of them.
    std::string big(4 << 20, 'x');
    big += " http://x.com/found.gif";
    Found f = Extract(big);
    EXPECT_TRUE(f.found);
    EXPECT_EQ(f.name, "found.gif");
}

// The searches run on the layer's budget and stop with the instance: either
// way the description yields nothing, as when no address is found.
TEST(ImageLink, ASearchThatGivesUpFindsNothing) {
    std::string backtracking;
    // Nine bytes repeated 30000 times make 270000. Every repeat begins like an address, but no
    // picture ending ever follows.
    for (int i = 0; i < 30000; ++i) backtracking += "http://x/";
    const std::string farAddress = std::string(1 << 20, 'x') + " http://x.com/far.gif";
    struct Row {
        const char* what;
        // These references bind to the two strings declared above, which outlive the table, so the
        // large texts are not copied into the rows.
        const std::string& description;
        bool stopping;
        bool found;
    } rows[] = {
        {"the default expression backtracking over 270 KB runs out of steps", backtracking, false, false},
        {"a far address, the instance stopping", farAddress, true, false},
        {"a far address", farAddress, false, true},
    };
    // Compiled once and used by all the rows; freed after the loop.
    IMAGE_LINK_EXPRESSIONS e = CompileImageLinkExpressions(DEFAULT_REGEX_IMAGE_URL, DEFAULT_REGEX_IMAGE_FILE_NAME);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The last two rows share one text and differ only in this flag, so the flag alone
        // accounts for their different results.
        const std::atomic<bool> stop{row.stopping};
        WCHAR url[IMAGE_URL_CAPACITY], name[IMAGE_FILE_NAME_CAPACITY];
        EXPECT_EQ(ExtractImageLink(Utf8ToUtf16(row.description).c_str(), e, url, name, &stop) != FALSE, row.found);
    }
    FreeImageLinkExpressions(e);
}

// A "%" escape gives the character with that number and is not treated as a UTF-8 byte: %E9 is
// U+00E9. In "%g1" the g counts as 0, so the value is 0 * 16 + 1 = 1.
TEST(DecodeUrlText, DecodesEscapesAndStopsAtZero) {
    struct Row {
        const char* what;
        const char16_t* text;
        std::u16string decoded;
    } rows[] = {
        {"plus is a blank", u"a+b", u"a b"},
        {"two hex digits give one character", u"%41%62", u"Ab"},
        {"a byte value is one UTF-16 character", u"caf%E9", u"caf\u00E9"},
        {"a percent at the end ends the text", u"ab%", u"ab"},
        {"a percent and one character reads that one", u"a%4", u"a\u0004"},
        {"%00 ends the text", u"ab%00cd", u"ab"},
        {"non-hex digits count as zero", u"x%g1y", u"x\u0001y"},
        {"other text is copied", u"plain.gif", u"plain.gif"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WCHAR out[64];
        DecodeUrlText(row.text, out, 64);
        EXPECT_EQ(std::u16string(out), row.decoded);
    }
    WCHAR small[4];
    // The capacity includes the terminating zero, so four places hold three characters.
    DecodeUrlText(u"abcdef", small, 4);
    EXPECT_EQ(std::u16string(small), u"abc") << "bounded by the capacity";
}
