// Inside the layer only: what every libxml2 user of the layer (xml.cpp,
// html.cpp) shares. Any thread.
#pragma once

#include <libxml/xmlerror.h>

namespace platform::detail {

// Initialises libxml2 once for the process and installs the external entity
// loader that refuses everything (see xml.cpp). Call before any parse.
void InitialiseLibxml2();

// The error handlers are per thread in libxml2, so silencing them for one
// parse cannot affect another thread's parse; they are restored afterwards
// for whoever else on this thread uses libxml2.
class ErrorSilencer {
public:
    ErrorSilencer()
        : structured_(xmlStructuredError), structuredContext_(xmlStructuredErrorContext),
          generic_(xmlGenericError), genericContext_(xmlGenericErrorContext) {
        xmlSetStructuredErrorFunc(nullptr, SwallowStructuredError);
        xmlSetGenericErrorFunc(nullptr, SwallowGenericError);
    }
    ~ErrorSilencer() {
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
        xmlSetGenericErrorFunc(genericContext_, generic_);
    }
    ErrorSilencer(const ErrorSilencer&) = delete;
    ErrorSilencer& operator=(const ErrorSilencer&) = delete;

private:
    static void SwallowStructuredError(void*, xmlErrorPtr) {}
    static void SwallowGenericError(void*, const char*, ...) {}

    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
    xmlGenericErrorFunc generic_;
    void* genericContext_;
};

}  // namespace platform::detail
