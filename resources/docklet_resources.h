// The docklet's dialog templates and bitmaps (resources/dialogs.rc and the
// files it names), compiled into the library.
#pragma once

#include "platform/wintypes.h"

namespace zandelle {

// Registers them with the platform layer under the docklet's module handle,
// so dialogs made with that handle find their templates. Cheap when the
// module is registered already, so every instance may call it at its start.
void RegisterDockletResources(platform::HINSTANCE hInstance);

}  // namespace zandelle
