// A host that offers only some of the dock's functions and records the calls.
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

struct FakeHostCall {
    platform::HWND hwnd;
    std::string function;
    std::string text;
};
extern std::vector<FakeHostCall> gFakeHostCalls;
