// The platform layer as the docklet sees it: the Windows-shaped calls under
// their Windows names, with no Qt, curl, libxml2 or Boost header in sight.
#pragma once

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/common_dialogs.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/gdiplus.h"
#include "platform/heap.h"
#include "platform/html.h"
#include "platform/http.h"
#include "platform/ini.h"
#include "platform/menus.h"
#include "platform/message_box.h"
#include "platform/module.h"
#include "platform/notifications.h"
#include "platform/property_sheets.h"
#include "platform/regex.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/threads.h"
#include "platform/tooltips.h"
#include "platform/url.h"
#include "platform/windows.h"
#include "platform/wintypes.h"
#include "platform/xml.h"

namespace zandelle {
using namespace platform;
}  // namespace zandelle
