// An XML document over libxml2 with exactly the operations the feed
// retrieval uses. Parsing never loads anything from the network or the file
// system (no external entities, no DTD loading, no XInclude), and libxml2's
// own limits stop entity expansion bombs. The first load installs, for the
// whole process, a libxml2 external entity loader that refuses everything.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

namespace platform {

struct XmlDocument;
struct XmlElement;

// Parses decoded text (whatever its XML declaration says about encodings).
// White space before the first '<', and byte-order marks among it, are
// skipped first (generated feeds often begin with a line break, which would
// put the XML declaration out of place). Null when the text is not a
// well-formed document.
ZP_EXPORT XmlDocument* XmlLoad(std::u16string_view text);
// The same from valid UTF-8 text (DecodeFeedTextUtf8's), without a
// conversion.
ZP_EXPORT XmlDocument* XmlLoadUtf8(std::string_view text);

// What a parse tells as it goes (XmlLoadUtf8 with a watch), on the parsing
// thread. `ended` hears of each element whose qualified name is `name` (as
// XmlElementsByTagName(doc, name) finds them) once the parse has read it
// whole, in the order their end tags come. From then on nothing below that
// element changes, and any thread may read it (its descendants, its text,
// its ancestors' names, namespaces and attributes; nothing else of the
// document) while the parse goes on. A document that turns out not to be
// well-formed is freed: `forget` is called first, and once it returns
// nobody may touch an element `ended` was told of.
struct XmlWatch {
    std::u16string_view name;
    void* context = nullptr;
    void (*ended)(void* context, XmlElement* element) = nullptr;
    void (*forget)(void* context) = nullptr;
};
ZP_EXPORT XmlDocument* XmlLoadUtf8(std::string_view text, const XmlWatch& watch);
ZP_EXPORT void XmlFree(XmlDocument* doc);

// All descendant elements whose qualified name (prefix included, as written)
// equals the name, in document order. Of the document: every element; of an
// element: its descendants, not itself.
ZP_EXPORT std::vector<XmlElement*> XmlElementsByTagName(XmlDocument* doc, std::u16string_view name);
ZP_EXPORT std::vector<XmlElement*> XmlElementsByTagName(XmlElement* element, std::u16string_view name);

// The attribute of that full (prefixed) name, or nothing.
ZP_EXPORT std::optional<std::u16string> XmlGetAttribute(XmlElement* element, std::u16string_view name);

// The text, CDATA and entity content of the element and all its descendants,
// joined, with white space at both ends of the result removed. What entity
// references add to one text (or attribute value) is bounded, so a document
// that references a big entity many times cannot fill the memory.
ZP_EXPORT std::u16string XmlText(XmlElement* element);

// The document's root element; null for a null document.
ZP_EXPORT XmlElement* XmlRootElement(XmlDocument* doc);

// The element's local name (without its prefix) and its namespace's URI
// (empty for an element in no namespace). An element written with a prefix
// nobody declared (<media:content> without xmlns:media) is in no namespace,
// and its local name is "media:content", the whole name as written; the same
// holds for attributes in XmlGetAttributeNS.
ZP_EXPORT std::u16string XmlLocalName(XmlElement* element);
ZP_EXPORT std::u16string XmlNamespaceUri(XmlElement* element);

// All descendant elements (not the element itself) in this namespace (URI;
// empty: no namespace) with this local name, in document order, whatever
// prefix they were written with.
ZP_EXPORT std::vector<XmlElement*> XmlElementsByNamespace(XmlElement* element, std::u16string_view namespaceUri,
                                                         std::u16string_view localName);
ZP_EXPORT std::vector<XmlElement*> XmlElementsByNamespace(XmlDocument* doc, std::u16string_view namespaceUri,
                                                         std::u16string_view localName);

// The element's own element children with this namespace and local name, in
// document order.
ZP_EXPORT std::vector<XmlElement*> XmlChildElements(XmlElement* element, std::u16string_view namespaceUri,
                                                   std::u16string_view localName);

// The attribute in this namespace (empty: an unprefixed attribute, whatever
// the element's default namespace) with this local name, or nothing; its
// value expanded and bounded as XmlGetAttribute's.
ZP_EXPORT std::optional<std::u16string> XmlGetAttributeNS(XmlElement* element, std::u16string_view namespaceUri,
                                                         std::u16string_view localName);

// The base address in effect at the element from xml:base attributes: its
// own and its ancestors', each resolved against the one above it (RFC 3986,
// as ResolveUrl resolves), characters kept as written. Empty when no xml:base
// is in effect, and where a relative one has no absolute one above it: the
// document's own address is not known here, so the caller's (the feed's)
// applies.
ZP_EXPORT std::u16string XmlBase(XmlElement* element);

// How many elements the document holds.
ZP_EXPORT std::size_t XmlCountElements(XmlDocument* doc);

}  // namespace platform
