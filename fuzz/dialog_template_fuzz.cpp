// The resource script parser: any text parses or fails with a message, and
// what parses converts to pixels without overflow.
//
// Input: a resource script.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/dialog_template.h"

using namespace platform::detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    ResourceScript script;
    std::string error;
    if (!ParseResourceScript(std::string_view(reinterpret_cast<const char*>(data), size), &script, &error)) {
        if (error.empty()) std::abort();  // a failure names its line
        return 0;
    }
    // The base units of an 8-point system font.
    const BaseUnits units{6, 13};
    for (const DialogTemplate& dialog : script.dialogs) {
        DialogUnitsToPixels(dialog.x, dialog.y, dialog.cx, dialog.cy, units);
        for (const ControlTemplate& control : dialog.controls)
            DialogUnitsToPixels(control.x, control.y, control.cx, control.cy, units);
    }
    return 0;
}
