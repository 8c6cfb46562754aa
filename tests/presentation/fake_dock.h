#pragma once

#include <string>
#include <vector>

#include "platform/gdiplus.h"

struct FakeDock {
    std::vector<std::string> labels;
    platform::GpImage* overlay = nullptr;  // a copy of the last overlay
    int overlays = 0;
};
extern FakeDock gFakeDock;
