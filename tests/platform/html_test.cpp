// Tests for platform/html.cpp: the HTML fragments feeds carry in their
// descriptions, as sites really write them (and break them), and the
// character references left in feed texts; and for platform/html_quick.cpp,
// the first image read without libxml2, against libxml2's own reading.
#include "platform/html.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/html_quick.h"
#include "platform/text.h"

namespace platform {
namespace {

// One image as UTF-8 "src|title|alt", so a failure prints readable text.
std::vector<std::string> Images(std::string_view html, std::size_t maxImages = 16) {
    // The joined form does not escape '|', so a value that held one would be ambiguous. A missing
    // title and an empty one look alike: an img with only src=a gives "a||". The default of 16
    // equals the default of HtmlImages, so the rows below run under the usual limit.
    std::vector<std::string> images;
    for (const HtmlImage& image : HtmlImages(Utf8ToUtf16(html), maxImages))
        images.push_back(Utf16ToUtf8(image.src) + "|" + Utf16ToUtf8(image.title) + "|" + Utf16ToUtf8(image.alt));
    return images;
}

using Strings = std::vector<std::string>;

// Gives the same "src|title|alt" form as Images, but from a list already in hand. That lets a test
// put the result of QuickFirstHtmlImage beside that of ParsedHtmlImages and compare text, number
// of images and order in one step.
Strings Readable(const std::vector<HtmlImage>& images) {
    Strings out;
    for (const HtmlImage& image : images)
        out.push_back(Utf16ToUtf8(image.src) + "|" + Utf16ToUtf8(image.title) + "|" + Utf16ToUtf8(image.alt));
    return out;
}

// Runs the whole of HtmlImages, whichever reading answers inside it, with room for 16 images, so a
// row also shows order and number, not just the first hit. A row whose list is empty demands that
// nothing be found.
TEST(HtmlImages, FragmentsAsFeedsWriteThem) {
    struct Row {
        const char* what;
        // UTF-8 text that ends at its first NUL, so input with a NUL inside cannot be written
        // here. Where a hex escape is followed by a letter such as 'e', the literal is split in
        // two; otherwise the letter would be read as one more digit of the escape.
        const char* html;
        // One entry per image, in document order. The slash shows how exact the values are: after
        // a quoted "a.png" it only closes the tag, but in an unquoted src=c.png/ it belongs to the
        // value, so that row expects "c.png/||". In the same way &#146; is expected as U+2019, the
        // Windows-1252 reading of 146.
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
        // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it. The name of
        // the row goes into the message because the loop gives each failure the same source line.
        EXPECT_EQ(Images(row.html), row.expected) << row.what;
    }
}

// Descriptions as sites' feeds write them: the quick reading must answer
// each, and give what libxml2 gives.
TEST(QuickFirstHtmlImage, AnswersPlainDescriptionsAsLibxml2Does) {
    // The rows need an answer from the quick reading itself. A row that it hands over to libxml2
    // fails here even if the final result would be right, which is what keeps the quick path from
    // silently shrinking.
    struct Row {
        const char* what;
        const char* html;
        const char* expected;  // the one image as "src|title|alt", or null for none
    } rows[] = {
        {"a blog's strip between paragraphs",
         "<p>Today's strip:</p><p><img src=\"http://host/strips/2024/strip12.png?w=900&amp;h=300\" "
         "alt=\"Strip 12\" /></p><p>Share it with friends.</p>",
         "http://host/strips/2024/strip12.png?w=900&h=300||Strip 12"},
        {"a blogging engine's lazy image with srcset and sizes, then its footer",
         "<p><img loading=\"lazy\" decoding=\"async\" width=\"1024\" height=\"341\" "
         "src=\"https://blog.example/wp-content/uploads/2024/03/strip-12-1024x341.png\" alt=\"\" "
         "class=\"wp-image-123\" srcset=\"https://blog.example/wp-content/uploads/2024/03/strip-12-1024x341.png "
         "1024w, https://blog.example/wp-content/uploads/2024/03/strip-12-300x100.png 300w\" "
         "sizes=\"(max-width: 1024px) 100vw, 1024px\" /></p>\n<p>The post <a href=\"https://blog.example/strip-12/\" "
         "rel=\"nofollow\">Strip 12</a> appeared first on <a href=\"https://blog.example\">Blog</a>.</p>",
         "https://blog.example/wp-content/uploads/2024/03/strip-12-1024x341.png||"},
        {"a figure with references in its alt and a caption",
         "<figure class=\"wp-block-image size-large\"><img src=\"/s/77.png\" alt=\"Panel one &#8211; the "
         "cat&#8217;s plan\" class=\"wp-image-77\"/><figcaption class=\"wp-element-caption\">Today&#8217;s "
         "strip</figcaption></figure>",
         "/s/77.png||Panel one \xE2\x80\x93 the cat\xE2\x80\x99s plan"},
        {"a comic site's linked strip with its hover joke",
         "<a href=\"https://comic.example/comic/2024-03-15\"><img src=\"https://comic.example/comics/2024-03-15.png\" "
         "title=\"The hover &quot;joke&quot; &amp; more\" alt=\"Comic for March 15\"></a><br><br>"
         "<a href=\"https://comic.example/vote\">Vote!</a>",
         "https://comic.example/comics/2024-03-15.png|The hover \"joke\" & more|Comic for March 15"},
        {"a hosted blog's centred separator with styles",
         "<div class=\"separator\" style=\"clear: both; text-align: center;\"><a href=\"https://img.example/a/"
         "AVvXsE/s1600/strip.jpg\" style=\"margin-left: 1em; margin-right: 1em;\"><img border=\"0\" "
         "data-original-height=\"600\" data-original-width=\"1800\" height=\"214\" "
         "src=\"https://img.example/a/AVvXsE/w640-h214/strip.jpg\" width=\"640\" /></a></div><br />",
         "https://img.example/a/AVvXsE/w640-h214/strip.jpg||"},
        {"a reblogging site's figure without a title",
         "<figure class=\"tmblr-full\" data-orig-height=\"1200\" data-orig-width=\"800\"><img "
         "src=\"https://media.example/abc/s640x960/def.jpg\" data-orig-height=\"1200\" data-orig-width=\"800\"/>"
         "</figure><p>new comic!! <b>#webcomic</b></p>",
         "https://media.example/abc/s640x960/def.jpg||"},
        {"upper-case tags, unquoted and single-quoted values",
         "<P><IMG SRC=http://comics.example/s.gif ALT=Strip TITLE='Mixed Case'></P>",
         "http://comics.example/s.gif|Mixed Case|Strip"},
        {"line breaks and tabs inside the tags",
         "<p\n class=\"c\">\n<img\n\tsrc=\"a.png\"\r\n  title = 'b'\r\n  alt=\"line\r\nbreak\"\n/>",
         "a.png|b|line\r\nbreak"},
        {"text first, the tag self-closed without a blank", "Today's strip: <img src=a.png/>", "a.png/||"},
        {"no blank between attributes, one without a value", "<img src=\"a.png\"alt=\"b\" ismap title>", "a.png||b"},
        {"a picture element's sources before the image",
         "<picture><source srcset=\"a.webp 1x, a@2x.webp 2x\" type=\"image/webp\"><img src=\"a.jpg\" alt=\"A\">"
         "</picture>",
         "a.jpg||A"},
        {"a table layout with font and centre",
         "<table border=0 cellpadding=\"4\"><tr><td valign=top><center><font face=\"Verdana\" size=2>"
         "<b>Strip</b></font><br><img src=\"/a.gif\" alt=\"x\"></center></td></tr></table>",
         "/a.gif||x"},
        {"end tags with a blank, headings and lists",
         "<h2>New</h2 ><ul><li>one</li><li>two</li></ul><blockquote><p>quoted</p></blockquote><img src=a>", "a||"},
        {"white space at the ends goes, also written as references",
         "<img src=\" \n a.png\t\" title=\"&#32; two  words &#x20;\" alt=\"&#10;\">", "a.png|two  words|"},
        {"numeric references without ';', 128-159 and a C1 code as Windows-1252",
         "<img src=a title=\"&#65&#x42 it&#146;s &#x80;\" alt=\"\xC2\x92quoted\xC2\x92\">",
         "a|AB it\xE2\x80\x99s \xE2\x82\xAC|\xE2\x80\x99quoted\xE2\x80\x99"},
        {"a named reference without ';' and a bare '&' stay as written",
         "<img src=\"s.php?a=1&b=2&amp\" title=\"AT&T & co &amp &nbsp\" alt='&3;&-x &_a.b'>",
         "s.php?a=1&b=2&amp|AT&T & co &amp &nbsp|&3;&-x &_a.b"},
        {"characters beyond the first plane, U+FFFD and non-breaking spaces",
         "<img src=a alt=\"\xF0\x9F\x98\x80 &#x1F600; \xEF\xBF\xBD\" title=\"&nbsp;x&nbsp;\">",
         "a|\xC2\xA0x\xC2\xA0|\xF0\x9F\x98\x80 \xF0\x9F\x98\x80 \xEF\xBF\xBD"},
        {"HTML 4's Latin-1 names",
         "<img src=a title=\"&nbsp;&iexcl;&cent;&pound;&curren;&yen;&brvbar;&sect;&uml;&copy;&ordf;&laquo;&not;"
         "&shy;&reg;&macr;&deg;&plusmn;&sup2;&sup3;&acute;&micro;&para;&middot;&cedil;&sup1;&ordm;&raquo;&frac14;"
         "&frac12;&frac34;&iquest;&Agrave;&Aacute;&Acirc;&Atilde;&Auml;&Aring;&AElig;&Ccedil;&Egrave;&Eacute;"
         "&Ecirc;&Euml;&Igrave;&Iacute;&Icirc;&Iuml;&ETH;&Ntilde;&Ograve;&Oacute;&Ocirc;&Otilde;&Ouml;&times;"
         "&Oslash;&Ugrave;&Uacute;&Ucirc;&Uuml;&Yacute;&THORN;&szlig;&agrave;&aacute;&acirc;&atilde;&auml;&aring;"
         "&aelig;&ccedil;&egrave;&eacute;&ecirc;&euml;&igrave;&iacute;&icirc;&iuml;&eth;&ntilde;&ograve;&oacute;"
         "&ocirc;&otilde;&ouml;&divide;&oslash;&ugrave;&uacute;&ucirc;&uuml;&yacute;&thorn;&yuml;x\">",
         nullptr},
        {"the other names we read",
         "<img src=a title=\"&amp;&lt;&gt;&quot;&apos;&OElig;&oelig;&Scaron;&scaron;&Yuml;&fnof;&circ;&tilde;"
         "&ensp;&emsp;&thinsp;&zwnj;&zwj;&lrm;&rlm;&ndash;&mdash;&lsquo;&rsquo;&sbquo;&ldquo;&rdquo;&bdquo;"
         "&dagger;&Dagger;&bull;&hellip;&permil;&prime;&Prime;&lsaquo;&rsaquo;&oline;&frasl;&euro;&trade;&larr;"
         "&uarr;&rarr;&darr;&harr;&minus;&infin;&asymp;&ne;&le;&ge;&spades;&clubs;&hearts;&diams;\">",
         nullptr},
        {"text without any image", "Today's strip is late. Sorry &amp; see you <b>tomorrow</b>.", ""},
        {"markup without any image, and a word that looks like one",
         "<p>No img today, see the <a href=\"/archive\">archive</a>.</p>", ""},
        {"empty text", "", ""},
    };
    for (const Row& row : rows) {
        const std::u16string html = Utf8ToUtf16(row.html);
        // Two kinds of nothing must be kept apart. An empty optional means that the quick reading
        // does not answer and libxml2 has to be asked; an optional holding an empty list is an
        // answer, namely that the text has no image.
        const std::optional<std::vector<HtmlImage>> quick = detail::QuickFirstHtmlImage(html);
        // This has to be an ASSERT: the lines below dereference the optional, which is undefined
        // when it is empty. The price is that the first row without an answer ends the test.
        ASSERT_TRUE(quick.has_value()) << row.what;
        // The limit is 1 because the quick reading gives at most the first image. This comparison
        // runs for each row before the expected text is looked at, so libxml2's reading is the
        // measure even where the row spells out no result.
        EXPECT_EQ(Readable(*quick), Readable(detail::ParsedHtmlImages(html, 1))) << row.what;
        // The null check comes first because the next branch reads through the pointer. Null marks
        // the long lists of named references, whose decoded text is not written out: the
        // comparison above settles the text, and this line makes sure that both readings did not
        // agree on finding nothing.
        if (row.expected == nullptr) {
            EXPECT_EQ(quick->size(), 1u) << row.what;
        } else if (*row.expected == '\0') {
            // The empty string needs a branch of its own. Passed on as Strings{row.expected} it
            // would be a list with one empty entry, while no image at all is a list without
            // entries; an image that is found prints at least the two bars.
            EXPECT_EQ(Readable(*quick), Strings{}) << row.what;
        } else {
            EXPECT_EQ(Readable(*quick), Strings{row.expected}) << row.what;
        }
    }
}

// Where libxml2 reads the markup its own way (or might), the quick reading
// must not answer; HtmlImages then still gives libxml2's answer.
TEST(QuickFirstHtmlImage, LeavesAnythingElseToLibxml2) {
    using namespace std::string_literals;
    struct Row {
        const char* what;
        // UTF-16 instead of UTF-8, so that rows can hold lone surrogates such as 0xD83D. The s
        // suffix keeps the full length of the literal; built from a plain pointer, the row with
        // a\0b would end before the NUL it is there to test.
        std::u16string html;
    } rows[] = {
        {"a comment", u"<!-- <img src=c.png> --><img src=real.png>"s},
        {"a script", u"<script>document.write('<img src=s.png>')</script><img src=real.png>"s},
        {"a style", u"<style>p{}</style><img src=a>"s},
        {"a text area", u"<textarea><img src=t></textarea><img src=a>"s},
        {"a title", u"<title>x</title><img src=a>"s},
        {"a doctype", u"<!DOCTYPE html><img src=a>"s},
        {"a processing instruction", u"<?xml version=\"1.0\"?><img src=a>"s},
        {"a whole page", u"<html><body><img src=a></body></html>"s},
        {"a meta charset", u"<meta charset=\"utf-8\"><img src=a>"s},
        {"an object", u"<object data=x><img src=a></object>"s},
        {"an unknown element", u"<foo><img src=a>"s},
        {"a prefixed element", u"<o:p></o:p><img src=a>"s},
        {"a stray '<' in the text", u"a < b <img src=a>"s},
        {"an end tag with nothing open", u"</p><img src=a>"s},
        {"an end tag of an empty element", u"<p></br><img src=a>"s},
        {"a '<' inside a tag", u"<p<img src=a>"s},
        {"a quote left open before the image", u"<a href=\"x><img src=a>"s},
        {"a tag the text ends in", u"<img src=a.png"s},
        {"a value the text ends in", u"<img src='a.png>rest"s},
        {"an unquoted value the text ends in", u"<img src=a.png"s},
        {"a name longer than img", u"<imgx src=a>"s},
        {"a name going on in other characters", u"<img\u00E9 src=a>"s},
        {"'/' inside the tag", u"<img src=a / alt=b>"s},
        {"'/' right after the name", u"<img/src=a>"s},
        {"a repeated src", u"<img src=a.png src=b.png>"s},
        {"a repeated attribute in other case", u"<img alt=x ALT=y src=a>"s},
        {"no src, then an image with one", u"<img alt=x><img src=b>"s},
        {"a src without a value", u"<img src alt=x>"s},
        {"an empty src", u"<img src=\"\"><img src=b>"s},
        {"a src of blanks", u"<img src=\"  \"><img src=b>"s},
        {"an empty unquoted value", u"<img src=a alt=>"s},
        {"blanks after '=' before another attribute", u"<img alt= src=a>"s},
        {"a quote inside an unquoted value", u"<img src=a\"b>"s},
        {"a '<' inside a quoted value", u"<img src=a alt=\"a<b\">"s},
        {"a NUL inside the tag", u"<img src=\"a\0b\">"s},
        {"a NUL in the text before", u"x\0<img src=a>"s},
        {"a control character", u"<img src=a alt=\"\u0001\">"s},
        {"a form feed between attributes", u"<img src=a\falt=b>"s},
        {"a lone high surrogate", u"<img src=a alt=\"\xD83D!\">"s},
        {"a lone low surrogate in the text", u"\xDE00<img src=a>"s},
        {"U+FFFE", u"<img src=a alt=\"\xFFFE\">"s},
        {"a byte order mark", u"\xFEFF<img src=a>"s},
        {"a named reference not in our table", u"<img src=a alt=\"&alpha;\">"s},
        {"an unknown name with ';'", u"<img src=a alt=\"&bogus;\">"s},
        {"a reference name going on in other characters", u"<img src=a alt=\"&eacute\u00E9\">"s},
        {"'&' before another character", u"<img src=a alt=\"&\u00E9\">"s},
        {"a reference to NUL", u"<img src=a alt=\"x&#0;y\">"s},
        {"a reference to a surrogate", u"<img src=\"a&#xD800;b\">"s},
        {"a reference to a control character", u"<img src=a alt=\"&#1;\">"s},
        {"a reference without digits", u"<img src=a alt=\"&#;\">"s},
        {"a reference past the last code point", u"<img src=a alt=\"&#x110000;\">"s},
    };
    for (const Row& row : rows) {
        // An answer that happens to be right fails too. The quick reading has to give up on such
        // markup, not guess well, because the caller takes whatever it returns as final.
        EXPECT_EQ(detail::QuickFirstHtmlImage(row.html), std::nullopt) << row.what;
        // Checks the way through the public call: after the quick reading declines, the caller
        // must get libxml2's result and not an empty list. In the comment row a plain search for
        // the first img would give c.png, while the parsed reading gives real.png.
        EXPECT_EQ(Readable(HtmlImages(row.html, 1)), Readable(detail::ParsedHtmlImages(row.html, 1))) << row.what;
    }
}

TEST(HtmlImages, StopsAtTheMostAsked) {
    std::string html;
    // The number in the file name shows which images were kept, not only how many. Forty is more
    // than the limit of 3 and the default of 16 and less than 1000, so one text serves all four
    // checks.
    for (int i = 0; i < 40; ++i) html += "<p><img src=\"" + std::to_string(i) + ".png\"></p>";
    EXPECT_EQ(Images(html, 3), (Strings{"0.png||", "1.png||", "2.png||"}));
    // Zero means no images; it is not a way to ask for all of them.
    EXPECT_EQ(Images(html, 0), Strings{});
    // Calls HtmlImages directly, since Images passes a limit each time and would hide the
    // function's own default.
    EXPECT_EQ(HtmlImages(Utf8ToUtf16(html)).size(), 16u) << "the default";
    // A limit above the number present is only an upper bound: all 40 come back and the list is
    // not padded.
    EXPECT_EQ(Images(html, 1000).size(), 40u);
}

TEST(HtmlImages, AMegabyteFragment) {
    // The div stays open until the last line, so the whole megabyte is nested in one element. With
    // one image at the start, one past 500,000 bytes and one at the very end, a reading that stops
    // early loses a name that the expected list holds.
    std::string html = "<div><img src=first.png>";
    // 55 bytes with tags, a reference and a line break, so it takes about 9,000 copies to fill
    // each half and the parser has real markup to work through.
    const std::string paragraph = "<p>Lorem ipsum <b>dolor</b> sit amet, &amp; so on.</p>\n";
    while (html.size() < 500'000) html += paragraph;
    html += "<img src=middle.png>";
    while (html.size() < 1'000'000) html += paragraph;
    html += "<img src=last.png></div>";
    // Three images stay below the 16 that Images allows by default, so a missing one cannot be put
    // down to the limit.
    EXPECT_EQ(Images(html), (Strings{"first.png||", "middle.png||", "last.png||"}));
}

TEST(HtmlImages, BrokenMarkupSaysNothing) {
    ::testing::internal::CaptureStderr();
    // The returned images are dropped on purpose: only what gets printed counts here. GoogleTest
    // captures the stderr descriptor itself, so output that a C library writes past std::cerr is
    // caught as well.
    Images("<p><<img src=<a>> &bogus; <img src=\"x\" src=y <//><tag &#0; </p></div></b><");
    // A second kind of complaint: the markup is sound, but the charset it names does not exist.
    Images("<meta charset=\"x-no-such-set\"><img src=a>");
    // Reading the captured text also ends the capture and gives stderr back. Nothing that can
    // leave the test early may stand between the two calls, or later messages would stay hidden
    // and the next capture would fail.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "libxml2's reports must not reach stderr";
}

TEST(HtmlImages, SeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    // One counter per thread. Each thread writes only its own element and the vector is not
    // resized, so no lock is needed; the main thread reads the counters after the joins.
    std::vector<int> good(8, 0);
    for (int t = 0; t < 8; ++t) {
        // t is copied because the loop changes it while the threads run. good can be taken by
        // reference because it outlives the threads, which are joined below.
        threads.emplace_back([t, &good] {
            for (int i = 0; i < 100; ++i) {
                // The number is unique over all threads: thread 3 in round 7 uses 3007, and i
                // stays below 100, far from the next thread's range. A result that leaked in from
                // another thread would therefore carry a wrong number.
                const std::string n = std::to_string(t * 1000 + i);
                // The title is unquoted and begins with &quot;, which is decoded as a character of
                // the value and does not open a quoted one. For 3007 the result is 3007.png|"3007|
                // and the broken markup behind it must not matter, as the limit is 1.
                const Strings images = Images("<p><img src=" + n + ".png title=&quot;" + n + "> <b <img src=x>", 1);
                if (images == Strings{n + ".png|\"" + n + "|"}) ++good[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // All 100 rounds of each of the 8 threads must be right; the failing index tells which thread
    // went wrong.
    EXPECT_EQ(good, std::vector<int>(8, 100));
}

// Plain text follows a stricter rule than attribute values. Here a numeric reference without ';'
// stays as written, so "&#8217 " is unchanged, while in an img title the quick reading test
// expects &#65&#x42 to become AB. Numbers that no character can have become U+FFFD.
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
        // The text is converted to UTF-16 for the call and back for the comparison, so failures
        // print readable UTF-8. The input itself serves as the row's name.
        EXPECT_EQ(Utf16ToUtf8(HtmlDecodeEntities(Utf8ToUtf16(row.text))), row.expected) << row.text;
    }
    // Two calls undo two layers of escaping: the first turns &amp;#8217; into &#8217; and the
    // second turns that into U+2019. The row above pins that a single call stops after the first
    // layer.
    EXPECT_EQ(HtmlDecodeEntities(HtmlDecodeEntities(u"Don&amp;#8217;t")), u"Don\u2019t");
}

}  // namespace
}  // namespace platform
