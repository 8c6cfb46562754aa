// The parser module's side: its one exported function hands the layer the
// table of xml.cpp's, html.cpp's and regex.cpp's functions, which are built
// into the module beside this file (see parser_module.h). Its version script
// keeps every other symbol local, so the module's calls among its own
// functions never reach the layer's trampolines of the same names.
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/threads.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>
#include <pthread.h>

#include <cstdlib>

#include "platform/parser_module.h"
#include "platform/xml_internal.h"

// libxml2 2.9's per-thread state: malloc'ed by xmlGetGlobalState on each
// thread but the first, and freed by a destructor of its pthread key, which
// xmlCleanupParser deletes. Later versions keep it otherwise.
#if LIBXML_VERSION >= 21200
#error "the parser module frees libxml2 2.9's per-thread states: check how this libxml2 keeps them"
#endif
// The name of the state's field, not this thread's last error.
#undef xmlLastError

namespace platform::detail {
namespace {

void* ThreadState() {
    InitialiseLibxml2();
    return xmlIsMainThread() ? nullptr : xmlGetGlobalState();
}

void FreeState(void* state) {
    auto* gs = static_cast<xmlGlobalState*>(state);
    xmlResetError(&gs->xmlLastError);
    std::free(gs);
}

void ReleaseThreadState(void* state) {
    if (state == nullptr) return;
    // libxml2's key is its own; the slot that holds this thread's state is it.
    for (unsigned key = 0; key < PTHREAD_KEYS_MAX; ++key) {
        if (pthread_getspecific(key) == state) {
            pthread_setspecific(key, nullptr);
            FreeState(state);
            return;
        }
    }
}

// The loader libxml2 had before InitialiseLibxml2 installed ours: put back
// when the module goes, for a process that keeps libxml2 after it.
const xmlExternalEntityLoader kLoaderBefore = xmlGetExternalEntityLoader();

void Shutdown(void* const* states, std::size_t count) {
    xmlSetExternalEntityLoader(kLoaderBefore);
    xmlCleanupParser();
    for (std::size_t i = 0; i < count; ++i)
        if (states[i] != nullptr) FreeState(states[i]);
}

const ParserModuleTable kTable = {
    .version = kParserModuleVersion,
    .size = sizeof(ParserModuleTable),
    .xmlLoad = XmlLoad,
    .xmlLoadUtf8Watched = XmlLoadUtf8,
    .xmlFree = XmlFree,
    .xmlElementsByTagNameOfDocument = XmlElementsByTagName,
    .xmlElementsByTagNameOfElement = XmlElementsByTagName,
    .xmlGetAttribute = XmlGetAttribute,
    .xmlText = XmlText,
    .xmlRootElement = XmlRootElement,
    .xmlLocalName = XmlLocalName,
    .xmlNamespaceUri = XmlNamespaceUri,
    .xmlElementsByNamespaceOfElement = XmlElementsByNamespace,
    .xmlElementsByNamespaceOfDocument = XmlElementsByNamespace,
    .xmlChildElements = XmlChildElements,
    .xmlGetAttributeNS = XmlGetAttributeNS,
    .xmlBase = XmlBase,
    .xmlCountElements = XmlCountElements,
    .htmlImages = HtmlImages,
    .htmlDecodeEntities = HtmlDecodeEntities,
    .regexCompile = RegexCompile,
    .regexFree = RegexFree,
    .regexSearch = RegexSearch,
    .threadState = ThreadState,
    .releaseThreadState = ReleaseThreadState,
    .shutdown = Shutdown,
};

}  // namespace
}  // namespace platform::detail

extern "C" __attribute__((visibility("default"))) const platform::detail::ParserModuleTable* ZandelleParserModule() {
    return &platform::detail::kTable;
}
