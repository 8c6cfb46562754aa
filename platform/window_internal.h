// Inside the layer only: what other parts of the layer need to know about a
// window record.
#pragma once

#include <string>

#include "platform/wintypes.h"

class QWidget;

namespace platform::detail {

// The widget that shows the window, or null. Locks the registry briefly.
QWidget* WindowWidget(HWND hwnd);
// Attaches a widget; owned = the layer deletes it with the window.
bool SetWindowWidget(HWND hwnd, QWidget* widget, bool owned);

// A new widget for a layered window, or null without a widget application.
QWidget* CreateLayeredSurface(HWND hwnd);

// Case-folded form of a name, used as the key of classes and properties.
std::u16string FoldName(LPCWSTR name);

}  // namespace platform::detail
