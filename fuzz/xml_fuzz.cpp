// The XML document: any text loads or is refused, and the element queries,
// attributes and texts work on whatever loaded.
//
// Input: a line of element names and a line of attribute names (both
// '|'-separated), then the document (UTF-8).
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/text.h"
#include "platform/xml.h"

using namespace platform;

namespace {

std::vector<std::u16string> Names(std::string_view line) {
    std::vector<std::u16string> names;
    for (size_t start = 0;;) {
        const size_t bar = line.find('|', start);
        names.push_back(Utf8ToUtf16(line.substr(start, bar - start)));
        if (bar == std::string_view::npos || names.size() == 8) return names;
        start = bar + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    fuzzsupport::Lines lines(data, size);
    const std::vector<std::u16string> elements = Names(lines.Next());
    const std::vector<std::u16string> attributes = Names(lines.Next());
    XmlDocument* doc = XmlLoad(Utf8ToUtf16(lines.rest));
    if (doc == nullptr) return 0;
    for (const std::u16string& name : elements) {
        const std::vector<XmlElement*> found = XmlElementsByTagName(doc, name);
        // The first few elements are enough to reach every query's code; all
        // of them would make a large document quadratic.
        for (size_t i = 0; i < found.size() && i < 32; ++i) {
            XmlElement* element = found[i];
            // An element's descendants of a name are among the document's.
            if (XmlElementsByTagName(element, name).size() >= found.size()) std::abort();
            XmlText(element);
            for (const std::u16string& attribute : attributes) XmlGetAttribute(element, attribute);
            for (const std::u16string& inner : elements) XmlElementsByTagName(element, inner);
        }
    }
    XmlFree(doc);
    return 0;
}
