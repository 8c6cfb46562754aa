#include "tests/desktop/lagging_pointer.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace desktoptest {

bool MoveWhileTheServerIsHeld(const std::string& display, int dx, int dy, int pauseMs, std::string* error) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) {
        *error = "cannot open display " + display;
        return false;
    }
    // A warp makes the same motion events a hand on the mouse does, and the
    // grabbing client's own requests still run while the grab holds.
    XGrabServer(d);
    XWarpPointer(d, None, None, 0, 0, 0, 0, dx / 2, dy / 2);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    XWarpPointer(d, None, None, 0, 0, 0, 0, dx - dx / 2, dy - dy / 2);
    XSync(d, False);
    XUngrabServer(d);
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

}  // namespace desktoptest
