// Module resources: dialog templates and bitmaps a module carries.
//
// On this platform a module's resources are a resource script (the dialog
// and bitmap statements of a Windows .rc file; see dialog_template.h for
// the subset) and the files it names, compiled into the module and
// registered with the layer under the module's handle when it starts using
// them. The layer keeps its own copy, so the module may go away later.
#pragma once

#include <cstddef>

#include "platform/wintypes.h"

namespace platform {

struct ResourceFile {
    const char* name;  // as the script names it, e.g. "about.png"
    const unsigned char* data;
    std::size_t size;
};

// Registers (or registers again, replacing) the module's resources. FALSE
// with ERROR_INVALID_PARAMETER when the script does not parse or names a
// file that is not given; the layer keeps what it had then.
ZP_EXPORT BOOL RegisterModuleResources(HINSTANCE hModule, const char* script, const ResourceFile* files,
                                       std::size_t fileCount);

}  // namespace platform
