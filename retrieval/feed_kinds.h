// What a feed is when the profile's item element names nothing in it: the
// kinds of feed sites publish, each with its own items and fields.
#pragma once

#include <string>
#include <vector>

#include "core/platform_api.h"

namespace zandelle {

enum class FEED_KIND {
    Unknown,  // no kind we read: the profile's elements are all there is
    Atom,     // <feed> of Atom 1.0 (or the 0.3 drafts): <entry> items
    Rss1,     // <rdf:RDF> of RSS 1.0 (or 0.90): <item>s in the RSS namespace
    Rss2,     // <rss> (0.91 to 2.0): <item>s in no namespace
};

// Namespaces items and their fields are looked up in.
constexpr char16_t ATOM_NAMESPACE[] = u"http://www.w3.org/2005/Atom";
constexpr char16_t ATOM03_NAMESPACE[] = u"http://purl.org/atom/ns#";
constexpr char16_t RDF_NAMESPACE[] = u"http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr char16_t RSS1_NAMESPACE[] = u"http://purl.org/rss/1.0/";
constexpr char16_t RSS090_NAMESPACE[] = u"http://my.netscape.com/rdf/simple/0.9/";
constexpr char16_t CONTENT_NAMESPACE[] = u"http://purl.org/rss/1.0/modules/content/";
constexpr char16_t MEDIA_NAMESPACE[] = u"http://search.yahoo.com/mrss/";
// Written without its final slash by some publishers; the same module.
constexpr char16_t MEDIA_NAMESPACE_NO_SLASH[] = u"http://search.yahoo.com/mrss";

// The kind the document's root element shows.
FEED_KIND RecogniseFeed(XmlDocument* doc);

// How the kind is named to a user: "Atom", "RSS 1.0", "RSS 2.0"; for an
// unknown kind, the root element's name in quotes ("html").
std::u16string FeedKindName(FEED_KIND kind, XmlDocument* doc);
// What found the items, for the feed test: "Atom entries", ...
std::u16string FeedKindItemsName(FEED_KIND kind);

// The kind's items, in document order (none for an unknown kind).
std::vector<XmlElement*> FeedKindItems(XmlDocument* doc, FEED_KIND kind);

// An item's fields as its kind has them; null where the item has none.
struct KIND_FIELDS {
    XmlElement* lpTitle;
    XmlElement* lpLink;         // Atom: the link element (its href is the address)
    XmlElement* lpDescription;  // RSS: <description>; Atom: <content>, else <summary>
};
KIND_FIELDS FeedKindFields(XmlElement* lpItem, FEED_KIND kind);

// The item's link as the kind writes it: an Atom link's href, else the
// element's text; empty without one.
std::u16string FeedKindLink(const KIND_FIELDS& fields, FEED_KIND kind);

}  // namespace zandelle
