// A host that offers only some of the dock's functions and records the calls.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/wintypes.h"

struct FakeHostCall {
    platform::HWND hwnd;
    std::string function;
    std::string text;
};
// Calls come from the docklet's workers too: take the lock to look.
extern std::vector<FakeHostCall> gFakeHostCalls;
extern std::mutex gFakeHostMutex;
// The texts of the DockletSetLabel calls so far, in order.
std::vector<std::string> FakeHostLabels();
