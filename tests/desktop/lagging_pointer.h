// A pointer move that the X server carries out while it still holds back a
// client's requests: what a busy desktop does to a program now and then,
// made to happen every time. Kept apart from the test because Xlib's
// macros (None, Bool, Status) clash with everything else.
#pragma once

#include <string>

namespace desktoptest {

// On DISPLAY, moves the pointer by (dx, dy) in two halves while the server
// is grabbed: every other client sees the two motion events, but nothing
// it asks of the server in between (moving a window, say) happens before
// the second one. `pauseMs` between the halves gives a client the time to
// read the first one on its own. False with a reason when the display or
// the grab failed.
bool MoveWhileTheServerIsHeld(const std::string& display, int dx, int dy, int pauseMs, std::string* error);

}  // namespace desktoptest
