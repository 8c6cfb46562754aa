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
// Null when the text is not a well-formed document.
ZP_EXPORT XmlDocument* XmlLoad(std::u16string_view text);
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

}  // namespace platform
