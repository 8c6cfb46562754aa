// Inside the layer only: what other parts of the layer need to know about a
// window record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

class QWidget;

namespace platform::detail {

// The widget that shows the window, or null. Locks the registry briefly.
QWidget* WindowWidget(HWND hwnd);
// Attaches a widget; owned = the layer deletes it with the window.
bool SetWindowWidget(HWND hwnd, QWidget* widget, bool owned);

// Sets the window's text without telling its procedure (a control whose
// widget changed it, as a person typed or chose).
void StoreWindowText(HWND hwnd, std::u16string_view text);
// The WS_CHILD windows of a window, in creation order.
std::vector<HWND> ChildWindows(HWND parent);
// A class of the layer's own, found by CreateWindowExW from any module after
// the modules' own classes; registering a name again keeps the first.
bool RegisterSystemClass(LPCWSTR name, WNDPROC proc);

// A new widget for a layered window, or null without a widget application.
QWidget* CreateLayeredSurface(HWND hwnd);

// The modifiers that came with the input message being handled, for
// GetKeyState; set for the length of one message on the UI thread.
constexpr int kShiftDown = 1, kControlDown = 2, kAltDown = 4;
class ScopedInputModifiers {
public:
    explicit ScopedInputModifiers(int modifiers);
    ~ScopedInputModifiers();
    ScopedInputModifiers(const ScopedInputModifiers&) = delete;
    ScopedInputModifiers& operator=(const ScopedInputModifiers&) = delete;

private:
    int saved_;
};

// Case-folded form of a name, used as the key of classes and properties.
std::u16string FoldName(LPCWSTR name);

}  // namespace platform::detail
