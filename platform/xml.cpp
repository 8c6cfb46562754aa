// The feed DOM over libxml2. A parsed document is libxml2's own tree: an
// XmlDocument* is the xmlDoc and an XmlElement* is one of its xmlNode
// elements, so nothing is copied after parsing and XmlFree is xmlFreeDoc.
//
// Safety, since feeds come from anywhere:
// - the parser never substitutes entities (no XML_PARSE_NOENT), never loads a
//   DTD (no DTDLOAD/DTDVALID), never processes XInclude, never lifts its
//   limits (no XML_PARSE_HUGE) and never touches the network (NONET);
// - on top of that the external entity loader refuses everything, because
//   NONET still lets file:// through and catalogs would read the disk;
// - entity references stay references in the tree (a DAG), so a document
//   with one big entity referenced many times parses small; the expansion is
//   done by XmlText/XmlGetAttribute here, and bounded here.
#include "platform/xml.h"

#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "platform/url.h"
#include "platform/xml_internal.h"

namespace platform {

namespace {

// NOERROR/NOWARNING keep the parser's own reports off stderr; IGNORE_ENC makes
// it read our bytes as UTF-8 whatever the declaration names (the text was
// decoded before it got here).
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC;

// What the entity references of one text or attribute value may add to it
// (bytes plus nodes visited). No real feed comes near; an amplification
// document is cut off here instead of filling the memory.
constexpr std::size_t kEntityExpansionLimit = std::size_t{1} << 20;

xmlParserInputPtr RefuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

xmlDocPtr AsDoc(XmlDocument* doc) { return reinterpret_cast<xmlDocPtr>(doc); }
xmlNodePtr AsNode(XmlElement* element) { return reinterpret_cast<xmlNodePtr>(element); }
XmlElement* AsElement(xmlNodePtr node) { return reinterpret_cast<XmlElement*>(node); }

std::string_view View(const xmlChar* s) {
    return s != nullptr ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// "prefix:local" as written, without building it. A prefix nobody declared
// has no xmlNs: libxml2 then keeps the whole "prefix:local" as the name.
bool HasQualifiedName(const xmlNs* ns, const xmlChar* local, std::string_view name) {
    const std::string_view localName = View(local);
    if (ns == nullptr || ns->prefix == nullptr) return localName == name;
    const std::string_view prefix = View(ns->prefix);
    return name.size() == prefix.size() + 1 + localName.size() && name.starts_with(prefix) &&
           name[prefix.size()] == ':' && name.ends_with(localName);
}

// An element or attribute in namespace uri (empty: none) with that local
// name. A prefix nobody declared leaves no xmlNs and the whole "p:local" as
// libxml2's name, so such a node is in no namespace and "p:local" is its
// local name.
bool HasExpandedName(const xmlNs* ns, const xmlChar* name, std::string_view uri, std::string_view local) {
    const std::string_view href = ns != nullptr ? View(ns->href) : std::string_view();
    return href == uri && View(name) == local;
}

// Pre-order walk below top, following only element children, so neither the
// DTD nor entity declarations are entered.
template <typename Visit>
void ForEachElementBelow(xmlNodePtr top, Visit&& visit) {
    xmlNodePtr node = top->children;
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE) {
            visit(node);
            if (node->children != nullptr) {
                node = node->children;
                continue;
            }
        }
        while (node != top && node->next == nullptr) node = node->parent;
        if (node == top) break;
        node = node->next;
    }
}

void CollectElements(xmlNodePtr top, std::string_view name, std::vector<XmlElement*>& found) {
    ForEachElementBelow(top, [&](xmlNodePtr node) {
        if (HasQualifiedName(node->ns, node->name, name)) found.push_back(AsElement(node));
    });
}

void CollectElements(xmlNodePtr top, std::string_view uri, std::string_view local,
                     std::vector<XmlElement*>& found) {
    ForEachElementBelow(top, [&](xmlNodePtr node) {
        if (HasExpandedName(node->ns, node->name, uri, local)) found.push_back(AsElement(node));
    });
}

// The character content of a node list, entity references expanded. Entity
// content hangs off its declaration (its parent is not the reference), so
// the walk keeps its own stack of where to resume instead of climbing parents.
void AppendContent(xmlNodePtr first, std::string& out) {
    struct Resume {
        xmlNodePtr next;
        bool leavesEntity;
    };
    std::vector<Resume> stack;
    int entityDepth = 0;
    std::size_t entityWork = 0;

    xmlNodePtr node = first;
    for (;;) {
        if (node == nullptr) {
            if (stack.empty()) break;
            const Resume resume = stack.back();
            stack.pop_back();
            if (resume.leavesEntity) --entityDepth;
            node = resume.next;
            continue;
        }
        if (entityDepth > 0) ++entityWork;
        switch (node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE: {
            const std::string_view content = View(node->content);
            if (entityDepth > 0) entityWork += content.size();
            out.append(content);
            break;
        }
        case XML_ELEMENT_NODE:
            if (node->children != nullptr) {
                stack.push_back({node->next, false});
                node = node->children;
                continue;
            }
            break;
        case XML_ENTITY_REF_NODE: {
            // An undeclared entity (possible with an external subset we did
            // not load) or an external one (never loaded) has no content.
            xmlNodePtr decl = node->children;
            if (decl != nullptr && decl->type == XML_ENTITY_DECL && decl->children != nullptr &&
                entityWork < kEntityExpansionLimit) {
                stack.push_back({node->next, true});
                ++entityDepth;
                node = decl->children;
                continue;
            }
            break;
        }
        default:  // comments, processing instructions
            break;
        }
        node = node->next;
    }
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

xmlAttrPtr FindAttribute(xmlNodePtr node, std::string_view uri, std::string_view local) {
    for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next)
        if (HasExpandedName(attr->ns, attr->name, uri, local)) return attr;
    return nullptr;
}

std::u16string AttributeValue(xmlAttrPtr attr) {
    std::string value;
    AppendContent(attr->children, value);
    return Utf8ToUtf16(value);
}

}  // namespace

void detail::InitialiseLibxml2() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // Process-wide: every libxml2 user in this process loses external
        // entities, which is what we want of anything sharing the dock.
        xmlSetExternalEntityLoader(RefuseExternalEntity);
    });
}

XmlDocument* XmlLoad(std::u16string_view text) { return XmlLoadUtf8(Utf16ToUtf8(text)); }

namespace {

// A watched parse: the watch, with its name in libxml2's UTF-8, and the
// context whose elements are the document's own (an entity's replacement
// text is parsed in a context of its own, into nodes that may be dropped).
struct WATCHED_PARSE {
    const XmlWatch* watch;
    std::string name;
    xmlParserCtxtPtr ctxt;
};

void EndWatchedElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto* watched = static_cast<WATCHED_PARSE*>(ctxt->_private);
    xmlNodePtr ended = ctxt->node;
    xmlSAX2EndElementNs(ctx, localname, prefix, uri);
    if (watched == nullptr || ctxt != watched->ctxt || ended == nullptr || ended->type != XML_ELEMENT_NODE) return;
    if (HasQualifiedName(ended->ns, ended->name, watched->name))
        watched->watch->ended(watched->watch->context, AsElement(ended));
}

}  // namespace

XmlDocument* XmlLoadUtf8(std::string_view utf8) { return XmlLoadUtf8(utf8, XmlWatch{}); }

XmlDocument* XmlLoadUtf8(std::string_view utf8, const XmlWatch& watch) {
    detail::InitialiseLibxml2();
    // libxml2 refuses an XML declaration after anything, even a line break
    // or a byte-order mark.
    for (;;) {
        if (!utf8.empty() && (utf8.front() == ' ' || utf8.front() == '\t' || utf8.front() == '\r' || utf8.front() == '\n'))
            utf8.remove_prefix(1);
        else if (utf8.starts_with("\xEF\xBB\xBF"))
            utf8.remove_prefix(3);
        else
            break;
    }
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;

    detail::ErrorSilencer silencer;
    // What xmlCtxtReadMemory(ctxt, text, size, nullptr, "UTF-8", options)
    // does, in steps: it frees a document that is not well-formed before
    // returning, while a watcher may still be reading its elements.
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(utf8.data(), static_cast<int>(utf8.size()));
    if (ctxt == nullptr) return nullptr;
    xmlCtxtUseOptions(ctxt, kParseOptions);
    ctxt->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
    if (xmlCharEncodingHandlerPtr utf8Handler = xmlFindCharEncodingHandler("UTF-8")) xmlSwitchToEncoding(ctxt, utf8Handler);
    WATCHED_PARSE watched{&watch, Utf16ToUtf8(watch.name), ctxt};
    const bool bWatched = watch.ended != nullptr && !watched.name.empty();
    if (bWatched) {
        ctxt->_private = &watched;
        ctxt->sax->endElementNs = EndWatchedElement;
    }
    xmlParseDocument(ctxt);
    xmlDocPtr doc = ctxt->myDoc;
    ctxt->myDoc = nullptr;
    if (doc != nullptr && (!ctxt->wellFormed || xmlDocGetRootElement(doc) == nullptr)) {
        if (bWatched && watch.forget != nullptr) watch.forget(watch.context);
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
    return reinterpret_cast<XmlDocument*>(doc);
}

void XmlFree(XmlDocument* doc) {
    if (doc != nullptr) xmlFreeDoc(AsDoc(doc));
}

std::vector<XmlElement*> XmlElementsByTagName(XmlDocument* doc, std::u16string_view name) {
    std::vector<XmlElement*> found;
    if (doc != nullptr) CollectElements(reinterpret_cast<xmlNodePtr>(AsDoc(doc)), Utf16ToUtf8(name), found);
    return found;
}

std::vector<XmlElement*> XmlElementsByTagName(XmlElement* element, std::u16string_view name) {
    std::vector<XmlElement*> found;
    if (element != nullptr) CollectElements(AsNode(element), Utf16ToUtf8(name), found);
    return found;
}

std::optional<std::u16string> XmlGetAttribute(XmlElement* element, std::u16string_view name) {
    xmlNodePtr node = AsNode(element);
    if (node == nullptr || node->type != XML_ELEMENT_NODE) return std::nullopt;
    const std::string wanted = Utf16ToUtf8(name);
    for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next)
        if (HasQualifiedName(attr->ns, attr->name, wanted)) return AttributeValue(attr);
    return std::nullopt;
}

std::u16string XmlText(XmlElement* element) {
    xmlNodePtr node = AsNode(element);
    if (node == nullptr) return {};
    std::string text;
    AppendContent(node->children, text);
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsXmlSpace(text[begin])) ++begin;
    while (end > begin && IsXmlSpace(text[end - 1])) --end;
    return Utf8ToUtf16(std::string_view(text).substr(begin, end - begin));
}

XmlElement* XmlRootElement(XmlDocument* doc) {
    return doc != nullptr ? AsElement(xmlDocGetRootElement(AsDoc(doc))) : nullptr;
}

std::u16string XmlLocalName(XmlElement* element) {
    xmlNodePtr node = AsNode(element);
    return node != nullptr ? Utf8ToUtf16(View(node->name)) : std::u16string();
}

std::u16string XmlNamespaceUri(XmlElement* element) {
    xmlNodePtr node = AsNode(element);
    return node != nullptr && node->ns != nullptr ? Utf8ToUtf16(View(node->ns->href)) : std::u16string();
}

std::vector<XmlElement*> XmlElementsByNamespace(XmlElement* element, std::u16string_view namespaceUri,
                                                std::u16string_view localName) {
    std::vector<XmlElement*> found;
    if (element != nullptr)
        CollectElements(AsNode(element), Utf16ToUtf8(namespaceUri), Utf16ToUtf8(localName), found);
    return found;
}

std::vector<XmlElement*> XmlElementsByNamespace(XmlDocument* doc, std::u16string_view namespaceUri,
                                                std::u16string_view localName) {
    std::vector<XmlElement*> found;
    if (doc != nullptr)
        CollectElements(reinterpret_cast<xmlNodePtr>(AsDoc(doc)), Utf16ToUtf8(namespaceUri), Utf16ToUtf8(localName),
                        found);
    return found;
}

std::vector<XmlElement*> XmlChildElements(XmlElement* element, std::u16string_view namespaceUri,
                                          std::u16string_view localName) {
    std::vector<XmlElement*> found;
    xmlNodePtr node = AsNode(element);
    if (node == nullptr) return found;
    const std::string uri = Utf16ToUtf8(namespaceUri), local = Utf16ToUtf8(localName);
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE && HasExpandedName(child->ns, child->name, uri, local))
            found.push_back(AsElement(child));
    return found;
}

std::optional<std::u16string> XmlGetAttributeNS(XmlElement* element, std::u16string_view namespaceUri,
                                                std::u16string_view localName) {
    xmlNodePtr node = AsNode(element);
    if (node == nullptr || node->type != XML_ELEMENT_NODE) return std::nullopt;
    xmlAttrPtr attr = FindAttribute(node, Utf16ToUtf8(namespaceUri), Utf16ToUtf8(localName));
    if (attr == nullptr) return std::nullopt;
    return AttributeValue(attr);
}

std::u16string XmlBase(XmlElement* element) {
    // Not libxml2's xmlNodeGetBase: it rewrites escapes (%7e becomes ~) and
    // gives nothing for an address with a space or a non-ASCII letter, and
    // the addresses are to stay as written.
    std::vector<xmlAttrPtr> bases;  // the element's own first
    for (xmlNodePtr node = AsNode(element); node != nullptr && node->type == XML_ELEMENT_NODE; node = node->parent)
        if (xmlAttrPtr attr = FindAttribute(node, View(XML_XML_NAMESPACE), "base")) bases.push_back(attr);
    std::u16string base;
    for (auto it = bases.rbegin(); it != bases.rend(); ++it) base = ResolveUrl(base, AttributeValue(*it));
    return base;
}

std::size_t XmlCountElements(XmlDocument* doc) {
    std::size_t count = 0;
    if (doc != nullptr)
        ForEachElementBelow(reinterpret_cast<xmlNodePtr>(AsDoc(doc)), [&count](xmlNodePtr) { ++count; });
    return count;
}

}  // namespace platform
