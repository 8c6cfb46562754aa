// Inside the layer only: the parser module, libzandelle_parsers.so, and the
// table it hands the layer. The module holds xml.cpp, html.cpp and regex.cpp
// with libxml2 and Boost.Regex; the layer's own XmlLoad, HtmlImages,
// RegexCompile, ... (parser_module.cpp) load it on first use and call through
// this table, and CoFreeUnusedLibraries unloads it again when nothing it made
// is alive. Layer and module are built together, so the table carries C++
// types; kParserModuleVersion guards against a stray file of another build.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/html.h"
#include "platform/regex.h"
#include "platform/xml.h"

namespace platform::detail {

inline constexpr unsigned kParserModuleVersion = 2;
// Beside libzandelle_platform.so, in the build tree and once installed.
inline constexpr const char* kParserModuleFile = "libzandelle_parsers.so";
// The module's one exported symbol: a function returning the table.
inline constexpr const char* kParserModuleEntry = "ZandelleParserModule";

struct ParserModuleTable {
    unsigned version;
    std::size_t size;  // sizeof(ParserModuleTable) of the module's build

    XmlDocument* (*xmlLoad)(std::u16string_view);
    XmlDocument* (*xmlLoadUtf8Watched)(std::string_view, const XmlWatch&);
    void (*xmlFree)(XmlDocument*);
    std::vector<XmlElement*> (*xmlElementsByTagNameOfDocument)(XmlDocument*, std::u16string_view);
    std::vector<XmlElement*> (*xmlElementsByTagNameOfElement)(XmlElement*, std::u16string_view);
    std::optional<std::u16string> (*xmlGetAttribute)(XmlElement*, std::u16string_view);
    std::u16string (*xmlText)(XmlElement*);
    XmlElement* (*xmlRootElement)(XmlDocument*);
    std::u16string (*xmlLocalName)(XmlElement*);
    std::u16string (*xmlNamespaceUri)(XmlElement*);
    std::vector<XmlElement*> (*xmlElementsByNamespaceOfElement)(XmlElement*, std::u16string_view,
                                                                 std::u16string_view);
    std::vector<XmlElement*> (*xmlElementsByNamespaceOfDocument)(XmlDocument*, std::u16string_view,
                                                                  std::u16string_view);
    std::vector<XmlElement*> (*xmlChildElements)(XmlElement*, std::u16string_view, std::u16string_view);
    std::optional<std::u16string> (*xmlGetAttributeNS)(XmlElement*, std::u16string_view, std::u16string_view);
    std::u16string (*xmlBase)(XmlElement*);
    std::size_t (*xmlCountElements)(XmlDocument*);

    std::vector<HtmlImage> (*htmlImages)(std::u16string_view, std::size_t);
    std::u16string (*htmlDecodeEntities)(std::u16string_view);

    Regex* (*regexCompile)(std::string_view);
    void (*regexFree)(Regex*);
    RegexResult (*regexSearch)(const Regex*, std::string_view, std::size_t*, std::size_t*, const RegexLimits&);

    // libxml2 keeps a state for each thread but the first that used it,
    // freed by a thread-exit destructor in libxml2's own code. Before the
    // module goes, every such state is freed here instead, so no thread
    // ends in unmapped code or leaves its state behind.
    // The calling thread's state; null on libxml2's first thread, which
    // uses libxml2's static one.
    void* (*threadState)();
    // Frees the calling thread's state and clears its slot, so libxml2's
    // destructor will not run for it (the thread is ending).
    void (*releaseThreadState)(void* state);
    // libxml2's global cleanup (xmlCleanupParser), then frees the states of
    // other threads, which libxml2 no longer reaches. No call may be inside
    // the module, none may start until it is unloaded.
    void (*shutdown)(void* const* otherStates, std::size_t count);
};

}  // namespace platform::detail

extern "C" {
using ZandelleParserModuleFn = const platform::detail::ParserModuleTable* (*)();
}
