// Tests for platform/xml.cpp: the feed shapes the retrieval meets, the texts
// it must refuse, and documents that try to make the parser read files, fetch
// DTDs or expand entities without end.
#include "platform/xml.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"

namespace platform {
namespace {

// Lets unique_ptr free a document on each way out of a test, including a failed ASSERT. The
// element pointers that the searches return are not freed by the tests: they point into the
// document and must not be used after it is gone.
struct DocFree {
    void operator()(XmlDocument* doc) const { XmlFree(doc); }
};
using Doc = std::unique_ptr<XmlDocument, DocFree>;

// Takes ownership of what the parser returns. A refused text gives an empty Doc, which is why
// tests check it before searching.
Doc Load(std::u16string_view text) { return Doc(XmlLoad(text)); }
Doc Load(std::string_view utf8) { return Load(Utf8ToUtf16(utf8)); }

// UTF-8 on the way out, so a failure prints readable text.
std::string Text(XmlElement* element) { return Utf16ToUtf8(XmlText(element)); }

// Keeps a missing attribute (nullopt) apart from one that is present but empty, which a plain
// string could not do.
std::optional<std::string> Attribute(XmlElement* element, std::u16string_view name) {
    std::optional<std::u16string> value = XmlGetAttribute(element, name);
    if (!value) return std::nullopt;
    return Utf16ToUtf8(*value);
}

// Keeps the order of the elements, so a comparison with an expected list checks document order as
// well as content.
std::vector<std::string> Texts(const std::vector<XmlElement*>& elements) {
    std::vector<std::string> texts;
    for (XmlElement* e : elements) texts.push_back(Text(e));
    return texts;
}

// ---------------------------------------------------------------------------
// Feed shapes

constexpr char kRss[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:media="http://search.yahoo.com/mrss/">
  <channel>
    <title>Daily Strips</title>
    <item>
      <title>Monday</title>
      <link>http://comics.example/2024/01/01</link>
      <description><![CDATA[  <p>Today's strip:</p>
  <img src="http://comics.example/s/strip1.gif?w=900"> ]]></description>
      <media:content url="http://comics.example/s/strip1.gif" medium="image"/>
      <source url="http://other.example/feed"><title>Other feed</title></source>
    </item>
    <item>
      <title>Tuesday &amp; more</title>
      <link>http://comics.example/2024/01/02</link>
      <description>&lt;img src="http://comics.example/s/strip2.png" alt="a &amp;quot;b&amp;quot;"&gt;</description>
      <media:content url="http://comics.example/s/strip2.png"/>
    </item>
  </channel>
</rss>)";

TEST(XmlFeed, RssItemsGiveTheirTitlesLinksAndDescriptions) {
    Doc doc = Load(kRss);
    ASSERT_TRUE(doc);
    // A search from the document covers all depths. The size is asserted because the lines below
    // index into the result.
    std::vector<XmlElement*> items = XmlElementsByTagName(doc.get(), u"item");
    ASSERT_EQ(items.size(), 2u);

    // Of an item: its own title first, then the one inside <source>.
    EXPECT_EQ(Texts(XmlElementsByTagName(items[0], u"title")),
              (std::vector<std::string>{"Monday", "Other feed"}));
    // The reference &amp; in the feed has become a plain ampersand by the time the text is read.
    EXPECT_EQ(Texts(XmlElementsByTagName(items[1], u"title")), (std::vector<std::string>{"Tuesday & more"}));
    // Of the document: every title, in document order.
    EXPECT_EQ(Texts(XmlElementsByTagName(doc.get(), u"title")),
              (std::vector<std::string>{"Daily Strips", "Monday", "Other feed", "Tuesday & more"}));

    EXPECT_EQ(Texts(XmlElementsByTagName(items[0], u"link")),
              (std::vector<std::string>{"http://comics.example/2024/01/01"}));

    // CDATA comes out as written, inner line break and all; only the ends of
    // the whole text lose their white space.
    std::vector<XmlElement*> d0 = XmlElementsByTagName(items[0], u"description");
    // The section starts with two blanks and ends with one, and all three are trimmed. The line
    // break and the two blanks before the img tag lie inside the text and stay.
    ASSERT_EQ(d0.size(), 1u);
    EXPECT_EQ(Text(d0[0]), "<p>Today's strip:</p>\n  <img src=\"http://comics.example/s/strip1.gif?w=900\">");

    // Escaped HTML decodes once: markup appears, the doubly escaped quote stays an entity.
    std::vector<XmlElement*> d1 = XmlElementsByTagName(items[1], u"description");
    // In the feed the quote is written &amp;quot;. One decoding turns &amp; into & and leaves
    // &quot;; a second one would give a bare quote and break the alt attribute for whoever parses
    // the HTML next.
    ASSERT_EQ(d1.size(), 1u);
    EXPECT_EQ(Text(d1[0]), "<img src=\"http://comics.example/s/strip2.png\" alt=\"a &quot;b&quot;\">");
}

TEST(XmlFeed, PrefixedNamesMatchAsWritten) {
    Doc doc = Load(kRss);
    ASSERT_TRUE(doc);
    std::vector<XmlElement*> items = XmlElementsByTagName(doc.get(), u"item");
    ASSERT_EQ(items.size(), 2u);

    std::vector<XmlElement*> media = XmlElementsByTagName(items[1], u"media:content");
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(Attribute(media[0], u"url"), "http://comics.example/s/strip2.png");
    // One in each item, so the search from the document also reaches elements with a prefix at any
    // depth.
    EXPECT_EQ(XmlElementsByTagName(doc.get(), u"media:content").size(), 2u);

    // The local name alone, or another prefix for the same namespace, is
    // another name.
    EXPECT_TRUE(XmlElementsByTagName(doc.get(), u"content").empty());
    EXPECT_TRUE(XmlElementsByTagName(doc.get(), u"mrss:content").empty());
    // A prefix with its colon but no local name is compared as a whole name too and does not act
    // as a wildcard.
    EXPECT_TRUE(XmlElementsByTagName(doc.get(), u"media:").empty());
}

TEST(XmlFeed, AtomLinksAreAttributes) {
    Doc doc = Load(std::string_view(R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom" xml:lang="en-GB">
  <title type="text">Strips</title>
  <entry>
    <title>Wednesday</title>
    <link rel="alternate" type="text/html" href="http://comics.example/3?a=1&amp;b=2"/>
    <link rel="enclosure" href="" />
    <content type="html">&lt;img src="http://comics.example/s/3.jpg"&gt;</content>
  </entry>
</feed>)"));
    ASSERT_TRUE(doc);
    std::vector<XmlElement*> entries = XmlElementsByTagName(doc.get(), u"entry");
    ASSERT_EQ(entries.size(), 1u);
    std::vector<XmlElement*> links = XmlElementsByTagName(entries[0], u"link");
    // Both links count, including the one with the empty href; leaving out unusable links is not
    // the parser's job.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(Attribute(links[0], u"href"), "http://comics.example/3?a=1&b=2");
    EXPECT_EQ(Attribute(links[1], u"href"), "") << "present but empty is not missing";
    EXPECT_EQ(Attribute(links[0], u"title"), std::nullopt);
    EXPECT_EQ(Attribute(links[0], u"HREF"), std::nullopt) << "names are case-sensitive";

    // A default namespace adds no prefix; xml:lang is written with one.
    std::vector<XmlElement*> feed = XmlElementsByTagName(doc.get(), u"feed");
    ASSERT_EQ(feed.size(), 1u);
    EXPECT_EQ(Attribute(feed[0], u"xml:lang"), "en-GB");
    EXPECT_EQ(Attribute(feed[0], u"lang"), std::nullopt);
    // The at(0) call throws on an empty result, which the test framework reports as a failure,
    // where a plain index would be undefined behaviour.
    EXPECT_EQ(Text(XmlElementsByTagName(entries[0], u"content").at(0)), "<img src=\"http://comics.example/s/3.jpg\">");
}

TEST(XmlFeed, AnUndeclaredPrefixStillMatchesAsWritten) {
    // Feeds forget their xmlns:media now and then; the names still read.
    Doc doc = Load(std::string_view(
        R"(<rss><item><media:content media:url="http://x.example/a.gif" url="u"/></item></rss>)"));
    ASSERT_TRUE(doc);
    std::vector<XmlElement*> media = XmlElementsByTagName(doc.get(), u"media:content");
    ASSERT_EQ(media.size(), 1u);
    // The prefixed and the unprefixed attribute sit on the same element with different values, so
    // a lookup that dropped the prefix would mix up the two.
    EXPECT_EQ(Attribute(media[0], u"media:url"), "http://x.example/a.gif");
    EXPECT_EQ(Attribute(media[0], u"url"), "u");
}

TEST(XmlFeed, AnElementsOwnNameIsNotAmongItsDescendants) {
    // Element 1 is the root and holds b, 2 and 4; element 3 lies inside 2. Document order is
    // therefore 1, 2, 3, 4, with 3 ahead of 4 although it is deeper.
    Doc doc = Load(std::string_view("<a id='1'><b/><a id='2'><a id='3'/></a><a id='4'/></a>"));
    ASSERT_TRUE(doc);
    std::vector<XmlElement*> all = XmlElementsByTagName(doc.get(), u"a");
    ASSERT_EQ(all.size(), 4u);
    std::vector<std::string> ids;
    for (XmlElement* e : all) ids.push_back(Attribute(e, u"id").value_or("?"));
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4"}));

    std::vector<XmlElement*> below = XmlElementsByTagName(all[0], u"a");
    // Compares pointers, not just names: both searches must return the same nodes of the one tree.
    // A search from an element covers what is below it and leaves out the element itself, whereas
    // a search from the document includes the root.
    EXPECT_EQ(below, (std::vector<XmlElement*>{all[1], all[2], all[3]}));
    EXPECT_EQ(XmlElementsByTagName(all[2], u"a"), std::vector<XmlElement*>{});
    EXPECT_EQ(XmlElementsByTagName(all[1], u"a"), std::vector<XmlElement*>{all[2]});
}

TEST(XmlFeed, ALargeFeedYieldsEveryItem) {
    std::string feed = "<rss><channel>";
    // Enough items to show a limit on the number of results or a cut in a long text. The last item
    // is looked up by its index, so a loss anywhere would shift or shorten the list.
    for (int i = 0; i < 5000; ++i)
        feed += "<item><title>t" + std::to_string(i) + "</title><description>d</description></item>";
    feed += "</channel></rss>";
    Doc doc = Load(feed);
    ASSERT_TRUE(doc);
    std::vector<XmlElement*> items = XmlElementsByTagName(doc.get(), u"item");
    ASSERT_EQ(items.size(), 5000u);
    EXPECT_EQ(Text(XmlElementsByTagName(items[4999], u"title").at(0)), "t4999");
}

// ---------------------------------------------------------------------------
// Namespaces

constexpr char16_t kAtom[] = u"http://www.w3.org/2005/Atom";
constexpr char16_t kMedia[] = u"http://search.yahoo.com/mrss/";
// The xml prefix is bound to this address by the namespace standard itself, so documents use
// xml:base and xml:lang without declaring it.
constexpr char16_t kXmlNs[] = u"http://www.w3.org/XML/1998/namespace";

// Puts the local name before the text, as in title=Monday, so a failed comparison shows which
// element was found and a prefix left in the name would stand out.
std::vector<std::string> Names(const std::vector<XmlElement*>& elements) {
    std::vector<std::string> names;
    for (XmlElement* e : elements) names.push_back(Utf16ToUtf8(XmlLocalName(e)) + "=" + Text(e));
    return names;
}

// The counterpart of Attribute for lookups by namespace. An empty uri asks for attributes in no
// namespace, and nullopt again means missing, not empty.
std::optional<std::string> AttributeNS(XmlElement* element, std::u16string_view uri, std::u16string_view local) {
    std::optional<std::u16string> value = XmlGetAttributeNS(element, uri, local);
    if (!value) return std::nullopt;
    return Utf16ToUtf8(*value);
}

// An Atom feed written with a default namespace, an entry that carries a
// source (whose title is not the entry's), a second prefix for Atom itself,
// and Media RSS with its prefix.
constexpr char kAtomFeed[] = R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom" xmlns:media="http://search.yahoo.com/mrss/">
  <title>Strips</title>
  <entry>
    <title>Monday</title>
    <source><title>Elsewhere</title></source>
    <link rel="alternate" href="https://comics.example/1"/>
    <media:thumbnail url="https://comics.example/t1.png" media:width="90"/>
  </entry>
  <a:entry xmlns:a="http://www.w3.org/2005/Atom">
    <a:title>Tuesday</a:title>
    <title xmlns="">no namespace</title>
  </a:entry>
</feed>)";

TEST(XmlNamespaces, ElementsAreFoundByNamespaceAndLocalName) {
    Doc doc = Load(std::string_view(kAtomFeed));
    ASSERT_TRUE(doc);
    XmlElement* feed = XmlRootElement(doc.get());
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(XmlLocalName(feed), u"feed");
    EXPECT_EQ(XmlNamespaceUri(feed), kAtom) << "a default namespace is the element's namespace";

    // Whatever the prefix, in document order; the unprefixed title that
    // undeclares the default namespace is in none.
    EXPECT_EQ(Names(XmlElementsByNamespace(doc.get(), kAtom, u"title")),
              (std::vector<std::string>{"title=Strips", "title=Monday", "title=Elsewhere", "title=Tuesday"}));
    EXPECT_EQ(Names(XmlElementsByNamespace(doc.get(), u"", u"title")),
              (std::vector<std::string>{"title=no namespace"}));
    // Two entries, one written with the default namespace and one with the prefix a. Both are
    // bound to the same address, so the search must not tell them apart.
    std::vector<XmlElement*> entries = XmlElementsByNamespace(feed, kAtom, u"entry");
    ASSERT_EQ(entries.size(), 2u);
    // Searching from an entry for entries finds none, since the starting element is not its own
    // descendant.
    EXPECT_EQ(XmlElementsByNamespace(entries[0], kAtom, u"entry"), std::vector<XmlElement*>{});
    EXPECT_EQ(XmlElementsByNamespace(doc.get(), kAtom, u"feed"), std::vector<XmlElement*>{feed})
        << "of the document: the root too";
    EXPECT_TRUE(XmlElementsByNamespace(doc.get(), kMedia, u"title").empty());
    // With the prefix declared, the local name is title alone, so a name with a colon in it
    // matches nothing here.
    EXPECT_TRUE(XmlElementsByNamespace(doc.get(), kAtom, u"a:title").empty());

    // Children only: the source's title is not the entry's.
    EXPECT_EQ(Names(XmlChildElements(entries[0], kAtom, u"title")), (std::vector<std::string>{"title=Monday"}));
    // This entry also has a title child with an empty default namespace. Asking for the Atom
    // namespace has to leave it out.
    EXPECT_EQ(Names(XmlChildElements(entries[1], kAtom, u"title")), (std::vector<std::string>{"title=Tuesday"}));
    // The entries are direct children of the feed, so the search for children and the search at
    // any depth must give the same nodes in the same order.
    EXPECT_EQ(XmlChildElements(feed, kAtom, u"entry"), entries);

    std::vector<XmlElement*> thumbnails = XmlChildElements(entries[0], kMedia, u"thumbnail");
    ASSERT_EQ(thumbnails.size(), 1u);
    EXPECT_EQ(XmlLocalName(thumbnails[0]), u"thumbnail");
    EXPECT_EQ(XmlNamespaceUri(thumbnails[0]), kMedia);

    // Unprefixed attributes are in no namespace, even under a default one.
    EXPECT_EQ(AttributeNS(thumbnails[0], u"", u"url"), "https://comics.example/t1.png");
    EXPECT_EQ(AttributeNS(thumbnails[0], kMedia, u"url"), std::nullopt);
    // The thumbnail has a plain url and a prefixed width, so either one is found only under its
    // own namespace and missing under the other.
    EXPECT_EQ(AttributeNS(thumbnails[0], kMedia, u"width"), "90");
    EXPECT_EQ(AttributeNS(thumbnails[0], u"", u"width"), std::nullopt);
    std::vector<XmlElement*> links = XmlChildElements(entries[0], kAtom, u"link");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(AttributeNS(links[0], u"", u"href"), "https://comics.example/1");
    EXPECT_EQ(AttributeNS(links[0], kAtom, u"href"), std::nullopt);

    // Counted by hand: the feed and its title, the first entry with its title, source, inner
    // title, link and thumbnail, the second entry and its two titles. That makes 11, root included
    // and text nodes not.
    EXPECT_EQ(XmlCountElements(doc.get()), 11u);
}

// In this format the items stand beside the channel, not inside it. Code that looks for them only
// under the channel would find the items list of references and no item.
TEST(XmlNamespaces, Rss10ItemsAreChildrenOfTheRoot) {
    Doc doc = Load(std::string_view(R"(<?xml version="1.0"?>
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns="http://purl.org/rss/1.0/"
         xmlns:content="http://purl.org/rss/1.0/modules/content/">
  <channel rdf:about="https://comics.example/">
    <title>Strips</title>
    <items><rdf:Seq><rdf:li rdf:resource="https://comics.example/1"/></rdf:Seq></items>
  </channel>
  <item rdf:about="https://comics.example/1">
    <title>Monday</title>
    <content:encoded><![CDATA[<img src="/s/1.png">]]></content:encoded>
  </item>
</rdf:RDF>)"));
    ASSERT_TRUE(doc);
    constexpr char16_t kRdf[] = u"http://www.w3.org/1999/02/22-rdf-syntax-ns#";
    constexpr char16_t kRss1[] = u"http://purl.org/rss/1.0/";
    XmlElement* root = XmlRootElement(doc.get());
    EXPECT_EQ(XmlLocalName(root), u"RDF");
    EXPECT_EQ(XmlNamespaceUri(root), kRdf);
    // Root and item differ in namespace: the root has the rdf prefix, the item takes the default
    // namespace. Only the one direct child matches.
    std::vector<XmlElement*> items = XmlChildElements(root, kRss1, u"item");
    ASSERT_EQ(items.size(), 1u);
    // The attribute is written with the prefix, so it belongs to the rdf namespace and the lookup
    // in no namespace must miss it.
    EXPECT_EQ(AttributeNS(items[0], kRdf, u"about"), "https://comics.example/1");
    EXPECT_EQ(AttributeNS(items[0], u"", u"about"), std::nullopt);
    // The namespace decides here as well, so the content prefix appears neither in the search nor
    // in the name returned. The CDATA markup comes out as plain text.
    EXPECT_EQ(Names(XmlChildElements(items[0], u"http://purl.org/rss/1.0/modules/content/", u"encoded")),
              (std::vector<std::string>{"encoded=<img src=\"/s/1.png\">"}));
    EXPECT_EQ(XmlElementsByNamespace(doc.get(), kRdf, u"li").size(), 1u);
}

TEST(XmlNamespaces, AnUndeclaredPrefixIsPartOfTheLocalName) {
    Doc doc = Load(std::string_view(
        R"(<rss><item><media:content media:url="http://x.example/a.gif" url="u"/></item></rss>)"));
    ASSERT_TRUE(doc);
    // With nothing to bind media to, there is no namespace to report and the whole written name
    // serves as the local name. This is the opposite of a declared prefix, which is split off.
    std::vector<XmlElement*> media = XmlElementsByNamespace(doc.get(), u"", u"media:content");
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(XmlLocalName(media[0]), u"media:content");
    EXPECT_EQ(XmlNamespaceUri(media[0]), u"");
    // Attributes follow the same rule as elements: the unbound prefix stays in the name, so
    // media:url and url remain two attributes.
    EXPECT_EQ(AttributeNS(media[0], u"", u"media:url"), "http://x.example/a.gif");
    EXPECT_EQ(AttributeNS(media[0], u"", u"url"), "u");
    EXPECT_EQ(XmlNamespaceUri(XmlRootElement(doc.get())), u"");
}

// A caller may pass on the result of a failed load or search unchecked and gets the empty form of
// each answer: null, an empty text, an empty list, nullopt or 0.
TEST(XmlNamespaces, NullArgumentsGiveNothing) {
    EXPECT_EQ(XmlRootElement(nullptr), nullptr);
    EXPECT_EQ(XmlLocalName(nullptr), u"");
    EXPECT_EQ(XmlNamespaceUri(nullptr), u"");
    // The cast picks between the document and the element overload; a bare nullptr would fit both
    // and not compile.
    EXPECT_TRUE(XmlElementsByNamespace(static_cast<XmlDocument*>(nullptr), u"", u"a").empty());
    EXPECT_TRUE(XmlElementsByNamespace(static_cast<XmlElement*>(nullptr), u"", u"a").empty());
    EXPECT_TRUE(XmlChildElements(nullptr, u"", u"a").empty());
    EXPECT_EQ(XmlGetAttributeNS(nullptr, u"", u"a"), std::nullopt);
    EXPECT_EQ(XmlBase(nullptr), u"");
    EXPECT_EQ(XmlCountElements(nullptr), 0u);
}

TEST(XmlNamespaces, AttributeValuesExpandWithinTheEntityBound) {
    std::string quadratic = "<!DOCTYPE r [<!ENTITY big '" + std::string(10000, 'x') + "'>]><r xmlns:m='urn:m' m:a='";
    // Attribute a refers 20,000 times to a text of 10,000 characters, 200 million characters if
    // expanded in full. Attribute b refers to it once.
    for (int i = 0; i < 20000; ++i) quadratic += "&big;";
    quadratic += "' b='&big;&amp;'/>";
    Doc doc = Load(quadratic);
    // This document has to load. The bound is thus checked on the value that is handed out, not
    // met by refusing the text.
    ASSERT_TRUE(doc);
    XmlElement* r = XmlRootElement(doc.get());
    std::optional<std::string> a = AttributeNS(r, u"urn:m", u"a");
    ASSERT_TRUE(a);
    // The limit of 16 MiB is 16,777,216 bytes, under a tenth of the full expansion. The exact
    // length of the cut value is left open on purpose.
    EXPECT_LT(a->size(), std::size_t{16} << 20);
    // Cutting a must not affect b, which expands completely: 10,000 characters and the decoded
    // ampersand.
    EXPECT_EQ(AttributeNS(r, u"", u"b"), std::string(10000, 'x') + "&");
}

// ---------------------------------------------------------------------------
// xml:base

TEST(XmlBase, ResolvesEachAgainstTheOneAbove) {
    Doc doc = Load(std::string_view(R"(<feed xmlns="http://www.w3.org/2005/Atom"
    xml:base="https://comics.example/blog/#top">
  <entry id="plain"/>
  <entry id="relative" xml:base="2024/"><content id="deeper" xml:base="../imgs/"><p id="inside"/></content></entry>
  <entry id="absolute" xml:base="http://cdn.example/a/b"><content id="sibling" xml:base="c?x=1"/></entry>
  <entry id="empty" xml:base=""/>
  <entry id="entity" xml:base="/s/&amp;/"/>
  <entry id="written" xml:base="Bilder/Stra&#223;e %7e/"/>
</feed>)"));
    ASSERT_TRUE(doc);
    // An element without its own xml:base takes the one above unchanged, fragment included, while
    // an empty value counts as a reference and resolves to the address without #top. Characters
    // outside ASCII and existing escapes such as %7e stay as written. The literal for the last row
    // is split after \x9F because a hex escape swallows all hex digits that follow, and the e is
    // one.
    struct Row {
        const char* id;
        const char* expected;
    } rows[] = {
        {"plain", "https://comics.example/blog/#top"},
        {"relative", "https://comics.example/blog/2024/"},
        {"deeper", "https://comics.example/blog/imgs/"},
        {"inside", "https://comics.example/blog/imgs/"},
        {"absolute", "http://cdn.example/a/b"},
        {"sibling", "http://cdn.example/a/c?x=1"},
        {"empty", "https://comics.example/blog/"},
        {"entity", "https://comics.example/s/&/"},
        {"written", "https://comics.example/blog/Bilder/Stra\xC3\x9F" "e %7e/"},
    };
    // Gathers the candidates by namespace, since no single search covers entry, content and p. An
    // element name added to the document above must be added here too, or its row finds nothing.
    std::vector<XmlElement*> all;
    all.push_back(XmlRootElement(doc.get()));
    for (XmlElement* e : XmlElementsByNamespace(doc.get(), kAtom, u"entry")) all.push_back(e);
    for (XmlElement* e : XmlElementsByNamespace(doc.get(), kAtom, u"content")) all.push_back(e);
    for (XmlElement* e : XmlElementsByNamespace(doc.get(), kAtom, u"p")) all.push_back(e);
    for (const Row& row : rows) {
        // Starts at null for each row, so an id that is not in the document fails that row instead
        // of reusing the element of the row before. The root has no id and matches none.
        XmlElement* element = nullptr;
        for (XmlElement* e : all)
            if (Attribute(e, u"id") == row.id) element = e;
        ASSERT_NE(element, nullptr) << row.id;
        EXPECT_EQ(Utf16ToUtf8(XmlBase(element)), row.expected) << row.id;
    }
    // The attribute read directly is the written value, with no resolving.
    EXPECT_EQ(AttributeNS(XmlRootElement(doc.get()), kXmlNs, u"base"), "https://comics.example/blog/#top");
}

TEST(XmlBase, NothingToResolveAgainstGivesNothing) {
    // The outer base /blog/ is itself relative. Resolving imgs/ against it would give /blog/imgs/,
    // which is no usable address, so the result must be empty at both levels.
    Doc doc = Load(std::string_view(
        R"(<feed><entry id="none"/><entry xml:base="/blog/"><content xml:base="imgs/"/></entry></feed>)"));
    ASSERT_TRUE(doc);
    XmlElement* feed = XmlRootElement(doc.get());
    EXPECT_EQ(XmlBase(feed), u"") << "the document's own address is not known here";
    std::vector<XmlElement*> entries = XmlChildElements(feed, u"", u"entry");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(XmlBase(entries[0]), u"");
    EXPECT_EQ(XmlBase(entries[1]), u"") << "a relative xml:base with nothing absolute above";
    EXPECT_EQ(XmlBase(XmlChildElements(entries[1], u"", u"content").at(0)), u"");
}

// ---------------------------------------------------------------------------
// Text

TEST(XmlText, JoinsTheContentAndTrimsOnlyTheEnds) {
    // In the third row the pieces join to three blanks, x, two blanks, y, a blank, z and two
    // blanks. Trimming the joined text gives x, two blanks, y, a blank and z; trimming each piece
    // first would lose the blanks in the middle. The no-break space row fixes which characters
    // count as white space for the trimming.
    struct Row {
        const char* what;
        const char* xml;
        const char* expected;
    } rows[] = {
        {"a title over indented lines keeps its inner line break",
         "<t>\n      Monday's\n      strip\n    </t>", "Monday's\n      strip"},
        {"descendants join in document order, spaces between them kept", "<t>a<b>b</b> <i>c<u>d</u></i>e</t>",
         "ab cde"},
        {"CDATA and text join; the CDATA's own end blanks go only at the ends",
         "<t> <![CDATA[  x  ]]>y<![CDATA[ z ]]> </t>", "x  y z"},
        {"comments and processing instructions are no text", "<t>a<!-- no -->b<?pi no?>c</t>", "abc"},
        {"predefined and numeric references decode", "<t>&lt;&amp;&gt;&quot;&apos; &#233;&#x263A;&#x1F600;</t>",
         "<&>\"' \xC3\xA9\xE2\x98\xBA\xF0\x9F\x98\x80"},
        {"an internal entity gives its content, markup included",
         "<!DOCTYPE t [<!ENTITY who 'the <b>whole</b> world'>]><t>Hello, &who;!</t>", "Hello, the whole world!"},
        {"white space alone is empty", "<t> \t\r\n </t>", ""},
        {"an empty element is empty", "<t/>", ""},
        {"a no-break space is not trimmed", "<t>&#160;x&#160;</t>", "\xC2\xA0x\xC2\xA0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Doc doc = Load(std::string_view(row.xml));
        ASSERT_TRUE(doc);
        std::vector<XmlElement*> t = XmlElementsByTagName(doc.get(), u"t");
        // One t in each document. Other elements in a row, such as b or i, only contribute their
        // text.
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(Text(t[0]), row.expected);
    }
}

TEST(XmlText, AttributeValuesDecodeReferencesAndKeepTheirBlanks) {
    // Unlike element text, the value keeps its blank at either end. Three kinds of reference are
    // decoded in one value: the declared entity host, the predefined amp and the numeric 233.
    Doc doc = Load(std::string_view(
        "<!DOCTYPE e [<!ENTITY host 'x.example'>]><e a=' http://&host;/?p=1&amp;q=&#233; ' />"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(Attribute(XmlElementsByTagName(doc.get(), u"e").at(0), u"a"), " http://x.example/?p=1&q=\xC3\xA9 ");
}

// ---------------------------------------------------------------------------
// Loading

TEST(XmlLoad, ReadsTheDecodedTextWhateverTheDeclarationSays) {
    // The HTTP layer already decoded the bytes; a declaration that names the
    // original character set must not make the parser decode them again.
    struct Row {
        const char* what;
        const char* declaration;
    } rows[] = {
        {"ISO-8859-1", R"(<?xml version="1.0" encoding="ISO-8859-1"?>)"},
        {"windows-1252", R"(<?xml version="1.0" encoding="windows-1252"?>)"},
        {"UTF-16", R"(<?xml version="1.0" encoding="UTF-16"?>)"},
        {"an unknown character set", R"(<?xml version="1.0" encoding="x-no-such-set"?>)"},
        {"none", R"(<?xml version="1.0"?>)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The text carries a Latin letter, a symbol beyond Latin-1 and a character that takes two
        // UTF-16 units, so a second decoding by any of the named sets would damage at least one of
        // them.
        std::u16string text = Utf8ToUtf16(row.declaration) + u"<title>Caf\u00E9 \u263A \U0001F600</title>";
        Doc doc = Load(text);
        ASSERT_TRUE(doc);
        std::vector<XmlElement*> title = XmlElementsByTagName(doc.get(), u"title");
        ASSERT_EQ(title.size(), 1u);
        // Compared in UTF-16 directly, so a fault in converting back to UTF-8 cannot hide or cause
        // a difference.
        EXPECT_EQ(XmlText(title[0]), u"Caf\u00E9 \u263A \U0001F600");
    }
}

TEST(XmlLoad, RefusesWhatIsNotAWellFormedDocumentAndSaysNothing) {
    // XML predefines only lt, gt, amp, apos and quot, so nbsp is unknown unless a DTD declares it.
    // The HTML page fails because its meta, p and br tags are never closed; a server's error page
    // is thus not taken for an empty feed.
    struct Row {
        const char* what;
        const char* text;
    } rows[] = {
        {"empty text", ""},
        {"white space", "  \n"},
        {"an HTML page",
         "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Not found</title></head>"
         "<body><p>Gone<br></body></html>"},
        {"truncated in an element", "<rss><channel><item><title>Mon"},
        {"truncated in a tag", "<rss><channel><item><title"},
        {"mismatched end tag", "<rss><item></rss></item>"},
        {"two roots", "<a/><b/>"},
        {"plain text", "Service unavailable"},
        {"an entity the document never declares", "<t>a&nbsp;b</t>"},
        {"a bare ampersand", "<t>a & b</t>"},
        {"a duplicate attribute", "<t a='1' a='2'/>"},
        {"text before the declaration", "x\n<?xml version=\"1.0\"?><t/>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ::testing::internal::CaptureStderr();
        // Called directly instead of through Load, so only the parse runs between the start of the
        // capture and its end.
        XmlDocument* doc = XmlLoad(Utf8ToUtf16(row.text));
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(doc, nullptr);
        EXPECT_EQ(printed, "") << "libxml2's error report must not reach stderr";
        // The pointer is null when the test passes, so this also requires XmlFree to accept null.
        // Should a text load after all, its document is still freed.
        XmlFree(doc);
    }
}

// A watched parse tells each element of the name once it is whole (its
// text complete when told), in the order the ends come; not the elements
// of an entity's replacement text, which the tree does not hold; and a
// document that turns out broken is forgotten before it is freed.
TEST(XmlLoad, AWatchedParseTellsEachWholeElementAndForgetsABrokenDocument) {
    // In the first row the nested item ends before the one around it, so inner is told ahead of
    // outer inner end. The text of the first item joins title and d to aone, and x:item is passed
    // over because names are compared as written.
    struct Row {
        const char* what;
        const char* text;
        std::vector<std::u16string> told;  // each element's text when it was told
        bool forgotten;
    } rows[] = {
        {"items in turn, prefixed and nested ones as their ends come",
         "<rss><channel><item><title>a</title><d>one</d></item><x:item xmlns:x='urn:x'>skip</x:item>"
         "<item>outer <item>inner</item> end</item></channel></rss>",
         {u"aone", u"inner", u"outer inner end"}, false},
        {"an entity's items are not the document's",
         "<!DOCTYPE r [<!ENTITY e '<item>from the entity</item>'>]><r>&e;<item>own</item></r>", {u"own"}, false},
        {"broken after two items", "<r><item>1</item><item>2</item><oops></r>", {u"1", u"2"}, true},
        {"broken before any", "<r><oops></r>", {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Records the order of events as well as the events: toldAfterForgetting would reveal a
        // call that hands out an element of a document already given up.
        struct Seen {
            std::vector<std::u16string> told;
            bool forgotten = false;
            bool toldAfterForgetting = false;
        } seen;
        XmlWatch watch;
        watch.name = u"item";
        // The callbacks capture nothing and reach their state through this pointer, so seen has to
        // outlive the parse.
        watch.context = &seen;
        watch.ended = [](void* context, XmlElement* element) {
            auto* s = static_cast<Seen*>(context);
            if (s->forgotten) s->toldAfterForgetting = true;
            // Takes the text as a string at once. If the document breaks later its elements are
            // freed, and a stored element pointer would dangle.
            s->told.push_back(XmlText(element));
        };
        watch.forget = [](void* context) { static_cast<Seen*>(context)->forgotten = true; };
        Doc doc(XmlLoadUtf8(row.text, watch));
        EXPECT_EQ(seen.told, row.told);
        EXPECT_EQ(seen.forgotten, row.forgotten);
        // A null document and a call to forget must go together: a forget on success would throw
        // away good items, and a failure without it would leave the watcher holding dead elements.
        EXPECT_EQ(doc == nullptr, row.forgotten);
        EXPECT_FALSE(seen.toldAfterForgetting);
        // The finished tree must hold as many matches as were told, so the watch and the later
        // search agree on what an item is.
        if (doc) EXPECT_EQ(XmlElementsByTagName(doc.get(), u"item").size(), row.told.size());
    }
}

TEST(XmlLoad, SkipsWhiteSpaceAndByteOrderMarksBeforeTheFirstTag) {
    // Generated feeds often start with a line break; libxml2 alone refuses
    // the declaration after it.
    const std::u16string_view loads[] = {
        u"\n<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel/></rss>",
        u"\uFEFF\n  <?xml version=\"1.0\"?><rss><channel/></rss>",
        u"\r\n\t \uFEFF\uFEFF<rss><channel/></rss>",
    };
    // The root's name is checked as well as the load, since skipping one character too many would
    // damage the first tag.
    for (std::u16string_view text : loads) {
        Doc doc = Load(text);
        ASSERT_TRUE(doc) << Utf16ToUtf8(text);
        EXPECT_EQ(XmlLocalName(XmlRootElement(doc.get())), u"rss");
    }
    // The first three have nothing left once the blanks and marks are skipped. In the last, U+00A0
    // is not white space to XML, so it counts as text before the root and the document is refused.
    const std::u16string_view refused[] = {u"  \n\t", u"\uFEFF", u"\uFEFF \r\n", u"\n\u00A0<rss/>"};
    for (std::u16string_view text : refused) {
        XmlDocument* doc = XmlLoad(text);
        EXPECT_EQ(doc, nullptr) << Utf16ToUtf8(text);
        XmlFree(doc);
    }
}

TEST(XmlLoad, DocumentsOnSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so it is not reallocated under them. A thread writes only
    // its own element, which needs no lock.
    std::vector<int> good(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &good] {
            for (int i = 0; i < 50; ++i) {
                // The number differs in every round of every thread: thread 3 in round 7 uses
                // 3007. A text that strayed over from another thread's document would therefore
                // not match.
                const std::string n = std::to_string(t * 1000 + i);
                Doc doc = Load("<rss><item><title>" + n + "</title></item></rss>");
                Doc bad = Load("<rss><item>" + n);  // errors are raised on this thread too
                // Failures are counted rather than asserted inside the threads; after the joins,
                // each thread must have reached 50.
                if (doc && !bad && Text(XmlElementsByTagName(doc.get(), u"title").at(0)) == n) ++good[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(good, std::vector<int>(8, 50));
}

// ---------------------------------------------------------------------------
// Safety: nothing is read from the disk or the network, nothing explodes.

class XmlSafety : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs at the same time from sharing the directory and deleting
        // each other's files.
        dir_ = std::filesystem::path(::testing::TempDir()) / ("zandelle-xml-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        Write("secret.txt", kMarker);
        // A valid DTD that declares the entity secret, so a parser that fetched it would expand
        // &secret; to the marker instead of failing on the file's content.
        Write("secret.dtd", std::string("<!ENTITY secret \"") + kMarker + "\">");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void Write(const char* name, const std::string& content) {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before a parse could look for it.
        std::ofstream(dir_ / name, std::ios::binary) << content;
    }
    // The path is expected to be absolute, so its leading slash gives the three slashes of a local
    // file address.
    std::string Url(const char* name) const { return "file://" + (dir_ / name).string(); }

    // Everything the document shows through our interface: the text of the
    // root and every attribute of every element.
    static std::string Everything(XmlDocument* doc, const std::vector<std::u16string>& attributes) {
        // Looks only at elements named r and e, and only e has its attributes read, those the
        // caller lists. A new test document must use these names, or its content goes unchecked.
        std::string all;
        for (XmlElement* e : XmlElementsByTagName(doc, u"r")) all += Text(e);
        for (XmlElement* e : XmlElementsByTagName(doc, u"e")) {
            all += Text(e);
            for (const std::u16string& a : attributes) all += Attribute(e, a).value_or("");
        }
        return all;
    }

    // Must not occur in a test document itself, or the search would find it although no file was
    // read.
    static constexpr char kMarker[] = "ZANDELLE-SECRET-FILE-CONTENT";
    std::filesystem::path dir_;
};

TEST_F(XmlSafety, NothingOutsideTheTextIsRead) {
    // The attempts differ in who would do the reading: a general entity, the external DTD subset,
    // a parameter entity that declares another, or an XInclude step. The brackets around some
    // references leave the root with text even when the reference comes to nothing.
    struct Row {
        std::string what;
        std::string xml;
    } rows[] = {
        {"an external entity to /etc/passwd",
         "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>[&x;]</r>"},
        {"an external entity to a file", "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + Url("secret.txt") + "\">]><r>&x;</r>"},
        {"an external entity by a plain path", "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + (dir_ / "secret.txt").string() +
                                                   "\">]><r>&x;</r>"},
        {"an external DTD that would declare the entity",
         "<!DOCTYPE r SYSTEM \"" + Url("secret.dtd") + "\"><r>[&secret;]</r>"},
        {"an external DTD by a public identifier",
         "<!DOCTYPE r PUBLIC \"-//Z//x//EN\" \"" + Url("secret.dtd") + "\"><r>[&secret;]</r>"},
        {"an external parameter entity in the internal subset",
         "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + Url("secret.dtd") + "\"> %p;]><r>[&secret;]</r>"},
        {"an XInclude of a file as text",
         "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + Url("secret.txt") +
             "\" parse=\"text\"/></r>"},
        {"an XInclude of /etc/passwd",
         "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"file:///etc/passwd\" "
         "parse=\"text\"/></r>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Doc doc = Load(row.xml);
        if (!doc) continue;  // refusing the document is as good as not reading the file
        const std::string shown = Everything(doc.get(), {});
        EXPECT_EQ(shown.find(kMarker), std::string::npos) << shown;
        // The string that starts the superuser's line in /etc/passwd, for the rows that name this
        // file and therefore cannot contain the marker.
        EXPECT_EQ(shown.find("root:"), std::string::npos) << shown;
    }

    // XInclude stays an element like any other.
    Doc doc = Load(rows[6].xml);
    // The document is picked by position: index 6 is the XInclude of a file as text, and a row
    // inserted before it would shift that. It is well formed and must load, which the loop above
    // does not demand.
    ASSERT_TRUE(doc);
    EXPECT_EQ(XmlElementsByTagName(doc.get(), u"xi:include").size(), 1u);
}

TEST_F(XmlSafety, EntityBombsAreRefusedOrBounded) {
    std::string laughs = "<!DOCTYPE r [<!ENTITY l0 'lol'>";
    // Each level refers ten times to the level below, so the size grows tenfold per step: l0 has 3
    // characters, l1 has 30, and l9 would have 3 billion.
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " '";
        for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "'>";
    }
    laughs += "]>";

    // One 10 kB entity referenced 20,000 times: a 70 kB document that expands
    // to 200 MB, below libxml2's own checks.
    std::string quadratic = "<!DOCTYPE r [<!ENTITY big '" + std::string(10000, 'x') + "'>]>";
    std::string refs;
    // Kept apart from the declaration, so the same references can stand once in text and once in
    // an attribute value, which may take different paths through the parser.
    for (int i = 0; i < 20000; ++i) refs += "&big;";

    struct Row {
        const char* what;
        std::string xml;
    } rows[] = {
        {"billion laughs in text", laughs + "<r>&l9;</r>"},
        {"billion laughs in an attribute", laughs + "<r><e a='&l9;'/></r>"},
        {"a quadratic blow-up in text", quadratic + "<r>" + refs + "</r>"},
        {"a quadratic blow-up in an attribute", quadratic + "<r><e a='" + refs + "'/></r>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Doc doc = Load(row.xml);
        // Refusing the document is one accepted outcome. If it loads, the text and the attribute a
        // are read in full, since an expansion may only happen on reading.
        if (!doc) continue;
        // Far below the expansion (hundreds of megabytes), whatever the exact cut.
        EXPECT_LT(Everything(doc.get(), {u"a"}).size(), std::size_t{16} << 20);
    }
}

}  // namespace
}  // namespace platform
