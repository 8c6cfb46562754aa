// Tests for platform/html.cpp: the HTML fragments feeds carry in their
// descriptions, as sites really write them (and break them), and the
// character references left in feed texts.
#include "platform/html.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"

namespace platform {
namespace {

// One image as UTF-8 "src|title|alt", so a failure prints readable text.
std::vector<std::string> Images(std::string_view html, std::size_t maxImages = 16) {
    std::vector<std::string> images;
    for (const HtmlImage& image : HtmlImages(Utf8ToUtf16(html), maxImages))
        images.push_back(Utf16ToUtf8(image.src) + "|" + Utf16ToUtf8(image.title) + "|" + Utf16ToUtf8(image.alt));
    return images;
}

using Strings = std::vector<std::string>;

TEST(HtmlImages, FragmentsAsFeedsWriteThem) {
    struct Row {
        const char* what;
        const char* html;
        Strings expected;
    } rows[] = {
        {"a linked strip with quoted and unquoted attributes",
         R"(<p><a href="https://comics.example/1234/"><img src="/imgs/a/132/x.png" alt="A strip" )"
         R"(title="Joke &quot;here&quot;" width=900></a></p>)",
         {"/imgs/a/132/x.png|Joke \"here\"|A strip"}},
        {"upper-case tags and attribute names, unquoted values",
         "<P><IMG SRC=http://comics.example/s.gif ALT=Strip TITLE='Mixed Case'></P>",
         {"http://comics.example/s.gif|Mixed Case|Strip"}},
        {"self-closed, in document order",
         R"(<div><img src="a.png" /><span><img src='b.png'/></span></div><img src=c.png/>)",
         {"a.png||", "b.png||", "c.png/||"}},
        {"character references in values decode",
         "<img src=\"/s.php?id=3&amp;w=900\" title=\"Don&#8217;t &#x263A; &hellip; it&#146;s\" alt=caf&eacute;>",
         {"/s.php?id=3&w=900|Don\xE2\x80\x99t \xE2\x98\xBA \xE2\x80\xA6 it\xE2\x80\x99s|caf\xC3\xA9"}},
        {"white space at the ends goes, inner white space stays",
         "<img src=\"  \n http://x.example/a b.png\t\" title=\" two  words \" alt=\"\n\">",
         {"http://x.example/a b.png|two  words|"}},
        {"images without a src are left out",
         R"(<img alt="no src"><img src=""><img src="   "><img src><img src="ok.png">)", {"ok.png||"}},
        {"the first of repeated attributes counts", "<img src=first.png src=second.png>", {"first.png||"}},
        {"a srcset after the src", R"(<img src="s-300.jpg" srcset="s-600.jpg 2x, s-900.jpg 3x" sizes="100vw">)",
         {"s-300.jpg||"}},
        {"a data address as written", R"(<img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=">)",
         {"data:image/gif;base64,R0lGODlhAQABAAAAACw=||"}},
        {"unclosed tags, a stray '<' and a tag cut off at the end",
         "<p>a < b <b>bold <i><img src=1.png> text <img src=\"2.png\"", {"1.png||", "2.png||"}},
        {"an unterminated quote runs to the end", "<img src='a.png>rest", {"a.png>rest||"}},
        {"comments and scripts hold no images",
         "<!-- <img src=c.png> --><script>document.write('<img src=s.png>')</script><img src=real.png>",
         {"real.png||"}},
        {"a whole page", "<!DOCTYPE html><html><head><title>t</title></head><body><img src=a></body></html>",
         {"a||"}},
        {"a meta charset changes nothing: the text is already decoded",
         "<meta charset=\"iso-8859-1\"><img src=\"/Bilder/Stra\xC3\x9F" "e.png\" alt=\"\xC3\x84rger \xE2\x98\xBA\">",
         {"/Bilder/Stra\xC3\x9F" "e.png||\xC3\x84rger \xE2\x98\xBA"}},
        {"empty text", "", {}},
        {"no HTML at all", "Today's strip is late. Sorry & see you tomorrow", {}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Images(row.html), row.expected) << row.what;
    }
}

TEST(HtmlImages, StopsAtTheMostAsked) {
    std::string html;
    for (int i = 0; i < 40; ++i) html += "<p><img src=\"" + std::to_string(i) + ".png\"></p>";
    EXPECT_EQ(Images(html, 3), (Strings{"0.png||", "1.png||", "2.png||"}));
    EXPECT_EQ(Images(html, 0), Strings{});
    EXPECT_EQ(HtmlImages(Utf8ToUtf16(html)).size(), 16u) << "the default";
    EXPECT_EQ(Images(html, 1000).size(), 40u);
}

TEST(HtmlImages, AMegabyteFragment) {
    std::string html = "<div><img src=first.png>";
    const std::string paragraph = "<p>Lorem ipsum <b>dolor</b> sit amet, &amp; so on.</p>\n";
    while (html.size() < 500'000) html += paragraph;
    html += "<img src=middle.png>";
    while (html.size() < 1'000'000) html += paragraph;
    html += "<img src=last.png></div>";
    EXPECT_EQ(Images(html), (Strings{"first.png||", "middle.png||", "last.png||"}));
}

TEST(HtmlImages, BrokenMarkupSaysNothing) {
    ::testing::internal::CaptureStderr();
    Images("<p><<img src=<a>> &bogus; <img src=\"x\" src=y <//><tag &#0; </p></div></b><");
    Images("<meta charset=\"x-no-such-set\"><img src=a>");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "libxml2's reports must not reach stderr";
}

TEST(HtmlImages, SeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> good(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &good] {
            for (int i = 0; i < 100; ++i) {
                const std::string n = std::to_string(t * 1000 + i);
                const Strings images = Images("<p><img src=" + n + ".png title=&quot;" + n + "> <b <img src=x>", 1);
                if (images == Strings{n + ".png|\"" + n + "|"}) ++good[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(good, std::vector<int>(8, 100));
}

TEST(HtmlDecodeEntities, NumericAndNamedReferences) {
    struct Row {
        const char* text;
        const char* expected;
    } rows[] = {
        {"Don&#8217;t &#x2019; &#X2019; &#65;&#x42;", "Don\xE2\x80\x99t \xE2\x80\x99 \xE2\x80\x99 AB"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&amp;&lt;&gt;&quot;&apos; &hellip; &eacute;&Eacute; &nbsp;&trade;",
         "&<>\"' \xE2\x80\xA6 \xC3\xA9\xC3\x89 \xC2\xA0\xE2\x84\xA2"},
        // 128-159 as Windows-1252; its five undefined bytes stay C1 codes.
        {"&#146;&#128;&#150;&#x9F;", "\xE2\x80\x99\xE2\x82\xAC\xE2\x80\x93\xC5\xB8"},
        {"&#129;&#141;&#143;&#144;&#157;", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"&#127;&#160;", "\x7F\xC2\xA0"},
        // Nothing a character can be.
        {"&#0;|&#xD800;|&#xDFFF;|&#x110000;|&#99999999999999999999999;",
         "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD"},
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        // Without ';', unknown, or no reference at all: as written.
        {"&amp &#8217 &#x41 &hellip", "&amp &#8217 &#x41 &hellip"},
        {"&bogus; &AMP; &Hellip; &thetasymx;", "&bogus; &AMP; &Hellip; &thetasymx;"},
        {"& &; &#; &#x; &#xG; &#-1; AT&T &", "& &; &#; &#x; &#xG; &#-1; AT&T &"},
        {"a&&amp;b &&#65;", "a&&b &A"},
        // One pass: a double-escaped title decodes once per call.
        {"Don&amp;#8217;t", "Don&#8217;t"},
        {"no references here", "no references here"},
        {"", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Utf16ToUtf8(HtmlDecodeEntities(Utf8ToUtf16(row.text))), row.expected) << row.text;
    }
    EXPECT_EQ(HtmlDecodeEntities(HtmlDecodeEntities(u"Don&amp;#8217;t")), u"Don\u2019t");
}

}  // namespace
}  // namespace platform
