/*
 * Recognises Atom and RSS feeds by their root element and finds the items and fields of each kind.
 * The parse turns to it when the profile's item element matches nothing: the root gives the kind,
 * the kind gives the items, and each item then gives its title, link and description. The same
 * kind must be passed all the way, since both the namespace searched and the place of the link's
 * address depend on it. The elements returned are pointers into the document and are of use only
 * while it lives.
 */
#include "retrieval/feed_kinds.h"

namespace zandelle {

namespace {

bool IsAtomNamespace(std::u16string_view ns) { return ns == ATOM_NAMESPACE || ns == ATOM03_NAMESPACE; }

// The first child of the item in the item's own namespace with that name.
XmlElement* FirstChild(XmlElement* lpItem, std::u16string_view ns, std::u16string_view name) {
    // Matching the namespace keeps an extension's element, such as a media:title in an RSS 2.0
    // item, from being taken for the item's own.
    std::vector<XmlElement*> children = XmlChildElements(lpItem, ns, name);
    return children.empty() ? nullptr : children.front();
}

// Atom's page link: the first link whose rel is "alternate" or absent.
XmlElement* AtomAlternateLink(XmlElement* lpEntry, std::u16string_view ns) {
    for (XmlElement* lpLink : XmlChildElements(lpEntry, ns, u"link")) {
        std::optional<std::u16string> rel = XmlGetAttributeNS(lpLink, u"", u"rel");
        // The long form is the registered address of the same relation. Links with another rel,
        // such as "self" or "enclosure", are passed over, and an entry with only those has no page
        // link.
        if (!rel || *rel == u"alternate" || *rel == u"http://www.iana.org/assignments/relation/alternate")
            return lpLink;
    }
    return nullptr;
}

}  // namespace

FEED_KIND RecogniseFeed(XmlDocument* doc) {
    XmlElement* lpRoot = XmlRootElement(doc);
    if (lpRoot == nullptr) return FEED_KIND::Unknown;
    const std::u16string ns = XmlNamespaceUri(lpRoot);
    const std::u16string name = XmlLocalName(lpRoot);
    if (name == u"feed" && IsAtomNamespace(ns)) return FEED_KIND::Atom;
    if (name == u"RDF" && ns == RDF_NAMESPACE) return FEED_KIND::Rss1;
    // The version attribute is not read, so a 0.91 feed is also Rss2 and is named "RSS 2.0".
    if (name == u"rss" && ns.empty()) return FEED_KIND::Rss2;
    return FEED_KIND::Unknown;
}

std::u16string FeedKindName(FEED_KIND kind, XmlDocument* doc) {
    switch (kind) {
    case FEED_KIND::Atom: return u"Atom";
    case FEED_KIND::Rss1: return u"RSS 1.0";
    case FEED_KIND::Rss2: return u"RSS 2.0";
    case FEED_KIND::Unknown: break;
    }
    XmlElement* lpRoot = XmlRootElement(doc);
    return u"\"" + (lpRoot != nullptr ? XmlLocalName(lpRoot) : std::u16string()) + u"\"";
}

std::u16string FeedKindItemsName(FEED_KIND kind) {
    switch (kind) {
    case FEED_KIND::Atom: return u"Atom entries";
    case FEED_KIND::Rss1: return u"RSS 1.0 items";
    case FEED_KIND::Rss2: return u"RSS 2.0 items";
    case FEED_KIND::Unknown: break;
    }
    return u"";
}

std::vector<XmlElement*> FeedKindItems(XmlDocument* doc, FEED_KIND kind) {
    XmlElement* lpRoot = XmlRootElement(doc);
    switch (kind) {
    // Taking the root's own namespace serves both Atom versions: a 0.3 feed has its entries in the
    // 0.3 namespace. The root is not null here if the kind came from RecogniseFeed on this
    // document.
    case FEED_KIND::Atom: return XmlElementsByNamespace(doc, XmlNamespaceUri(lpRoot), u"entry");
    case FEED_KIND::Rss1: {
        std::vector<XmlElement*> items = XmlElementsByNamespace(doc, RSS1_NAMESPACE, u"item");
        // The older namespace is tried only when the 1.0 one yields nothing, so items of the two
        // are never mixed.
        if (items.empty()) items = XmlElementsByNamespace(doc, RSS090_NAMESPACE, u"item");
        return items;
    }
    case FEED_KIND::Rss2: return XmlElementsByNamespace(doc, u"", u"item");
    case FEED_KIND::Unknown: break;
    }
    return {};
}

KIND_FIELDS FeedKindFields(XmlElement* lpItem, FEED_KIND kind) {
    KIND_FIELDS fields{nullptr, nullptr, nullptr};
    const std::u16string ns = XmlNamespaceUri(lpItem);
    fields.lpTitle = FirstChild(lpItem, ns, u"title");
    if (kind == FEED_KIND::Atom) {
        fields.lpLink = AtomAlternateLink(lpItem, ns);
        fields.lpDescription = FirstChild(lpItem, ns, u"content");
        // Depends on the element being absent, not on its text: an empty content element still
        // keeps the summary from being used.
        if (fields.lpDescription == nullptr) fields.lpDescription = FirstChild(lpItem, ns, u"summary");
    } else {
        fields.lpLink = FirstChild(lpItem, ns, u"link");
        fields.lpDescription = FirstChild(lpItem, ns, u"description");
    }
    return fields;
}

std::u16string FeedKindLink(const KIND_FIELDS& fields, FEED_KIND kind) {
    if (fields.lpLink == nullptr) return {};
    // A link without href gives the same empty text as no link. The address may be relative;
    // ReadItem resolves it against the link's xml:base.
    if (kind == FEED_KIND::Atom) return XmlGetAttributeNS(fields.lpLink, u"", u"href").value_or(std::u16string());
    return XmlText(fields.lpLink);
}

}  // namespace zandelle
