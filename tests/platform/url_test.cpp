// Tests for platform/url.cpp: RFC 3986's own resolution examples, and the
// shapes of image and link addresses that feeds carry.
#include "platform/url.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace platform {
namespace {

// The base is no part of a row, because ExpectAgainstRfcBase resolves each one against the same
// fixed address.
struct Row {
    const char* reference;
    const char* expected;
};

// UTF-8 on the way in and out, so a failure prints readable text.
std::string Resolve(std::string_view base, std::string_view reference) {
    // Both parameters have the same type, so swapping them would still compile: the base comes
    // first, then the reference. The results are compared as exact strings, so a change of case or
    // of percent escapes counts as a failure.
    return Utf16ToUtf8(ResolveUrl(Utf8ToUtf16(base), Utf8ToUtf16(reference)));
}

// The array arrives as a pointer and loses its length, hence the count. EXPECT_EQ lets the rows
// after a failing one still run.
void ExpectAgainstRfcBase(const Row* rows, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // A relative path replaces what follows the base path's last slash, and dot segments go
        // afterwards: "../g" merges to /b/c/../g and ends as /b/g.
        EXPECT_EQ(Resolve("http://a/b/c/d;p?q", rows[i].reference), rows[i].expected)
            << "reference \"" << rows[i].reference << "\"";
    }
}

// RFC 3986 section 5.4.1.
TEST(ResolveUrl, NormalExamplesOfRfc3986) {
    // The rows differ in how much of the base survives. "?y" keeps the last segment d;p but
    // replaces the query, "#s" keeps the query too, and "g" drops both. A semicolon has no special
    // role, so ";x" is an ordinary last segment.
    const Row rows[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
    };
    ExpectAgainstRfcBase(rows, std::size(rows));
}

// RFC 3986 section 5.4.2, as a strict parser reads "http:g".
TEST(ResolveUrl, AbnormalExamplesOfRfc3986) {
    // Surplus ".." segments stop at the root: "../../../g" merges to /b/c/../../../g, and the
    // third has nothing left to take away. Only whole segments count, so "g." and "..g" are plain
    // names, and dots after "?" or "#" stay. "http:g" has a scheme and therefore stands alone,
    // even though the base has the same one.
    const Row rows[] = {
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
    };
    ExpectAgainstRfcBase(rows, std::size(rows));
}

TEST(ResolveUrl, AddressesFeedsCarry) {
    // Each case brings its own base. In the last one the merge gives /b/../c/e, which becomes
    // /c/e. The literal with \x9F is split because a hex escape takes in every hex digit that
    // follows, and the "e" would be read as one.
    struct Case {
        const char* what;
        const char* base;
        const char* reference;
        const char* expected;
    } cases[] = {
        {"protocol-relative takes the base's scheme", "https://comics.example/feed/", "//cdn.example/x.png",
         "https://cdn.example/x.png"},
        {"protocol-relative with dot segments", "http://a/b", "//g/./x/../y", "http://g/y"},
        {"a base without a path", "http://h", "x.png", "http://h/x.png"},
        {"a base without a path, empty reference", "http://h", "", "http://h"},
        {"a root-relative image", "https://comics.example/feed/rss2?x=1", "/imgs/a/132/x.png",
         "https://comics.example/imgs/a/132/x.png"},
        {"an empty reference is the base without its fragment", "http://a/b?q#frag", "", "http://a/b?q"},
        {"only a query", "http://a/b/c?x#f", "?page=2", "http://a/b/c?page=2"},
        {"an empty query is still a query", "http://a/b/c?x", "?", "http://a/b/c?"},
        {"only a fragment", "http://a/b/c?x#f", "#top", "http://a/b/c?x#top"},
        {"white space around both is ignored", " \thttp://a/b/c \n", "\r\n  ../imgs/a.png \t",
         "http://a/imgs/a.png"},
        {"inner white space and other characters are kept as written", "http://a/b/c",
         "Bilder/Stra\xC3\x9F" "e %7e %7E.png", "http://a/b/Bilder/Stra\xC3\x9F" "e %7e %7E.png"},
        {"host and scheme keep their case", "HTTP://Comics.Example/A/", "b", "HTTP://Comics.Example/A/b"},
        {"an absolute reference stands, with its dot segments removed", "http://a/b",
         "HTTPS://Other.Example/A/./b/../c?q/../#f/..", "HTTPS://Other.Example/A/c?q/../#f/.."},
        {"a data address stands", "http://a/b", "data:image/gif;base64,R0lGODlhAQABAAAAACw=",
         "data:image/gif;base64,R0lGODlhAQABAAAAACw="},
        {"a drive letter reads as a scheme", "http://a/b", "c:foo", "c:foo"},
        {"a colon after a slash is no scheme", "http://a/b/", "./x:y", "http://a/b/x:y"},
        {"an absolute reference needs no base", "", "http://x.example/y", "http://x.example/y"},
        {"a base's dot segments go with the merge", "http://a/b/../c/d", "e", "http://a/c/e"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Resolve(c.base, c.reference), c.expected) << c.what;
    }
}

TEST(ResolveUrl, NoSchemeAnywhereGivesNothing) {
    // A host is not enough: "//cdn.example/" still lacks a scheme. A scheme starts with a letter
    // and has no spaces, which rules out "1http" and "my feed".
    struct Case {
        const char* base;
        const char* reference;
    } cases[] = {
        {"", ""}, {"", "x.png"}, {"  ", "/x.png"}, {"/feed/rss", "x.png"}, {"comics.example/feed", "x.png"},
        {"//cdn.example/", "x.png"}, {"", "//cdn.example/x.png"},
        // What stands before the colon is no scheme: a relative path.
        {";x:/feed", "y.png"}, {"my feed:/rss", "y.png"}, {"", "1http://a/x.png"},
    };
    for (const Case& c : cases) {
        // These cases have no description, so the message prints both inputs to identify the
        // failing one.
        EXPECT_EQ(Resolve(c.base, c.reference), "") << "base \"" << c.base << "\", reference \"" << c.reference << "\"";
    }
}

}  // namespace
}  // namespace platform
