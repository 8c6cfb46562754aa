// A docklet of the tests' own, for what the dock does with a host function
// the real docklet does not call yet: on creation it sets its icon's
// tooltip and publishes profile health on its window; a left click clears
// both from a worker thread (the tooltip with a null text), so the host
// call is carried to the UI thread as a real docklet's would be.
#include <dlfcn.h>

#include <type_traits>

#include "abi/dock_abi.h"
#include "platform/threads.h"
#include "platform/windows.h"

using namespace platform;

struct zandelle::_DOCKLET_STATE {
    HWND hwndDocklet = nullptr;
    HANDLE hThread = nullptr;
};

namespace {

void SetToolTip(HWND hwndDocklet, const char* szText) {
    // Looked up in the running program, as the docklet finds every host function.
    if (auto fn = reinterpret_cast<PFN_DockletSetToolTip>(dlsym(RTLD_DEFAULT, "DockletSetToolTip")))
        fn(hwndDocklet, szText);
}

DWORD ClearToolTipAndHealth(void* lpParameter) {
    HWND hwndDocklet = static_cast<HDOCKLET>(lpParameter)->hwndDocklet;
    SetToolTip(hwndDocklet, nullptr);
    SetPropTextW(hwndDocklet, u"ZandelleHealth", u"");
    return 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HDOCKLET OnCreate(HWND hwndDocklet, HINSTANCE, const char*, const char*) {
    auto* lpData = new zandelle::_DOCKLET_STATE;
    lpData->hwndDocklet = hwndDocklet;
    SetToolTip(hwndDocklet, "Cat and Bird\nupdated 10:42 \xE2\x80\x94 12 strips");
    SetPropTextW(hwndDocklet, u"ZandelleHealth",
                 u"0 title=Cat and Bird result=ok status=200 items=12\n\n"
                 u"1 title=Quillby result=failed status=503 message=Try again later\r\n");
    return lpData;
}

__attribute__((visibility("default"))) BOOL OnLeftButtonClick(HDOCKLET lpData, POINT*, SIZE*) {
    if (lpData->hThread == nullptr)
        lpData->hThread = CreateThread(nullptr, 0, ClearToolTipAndHealth, lpData, 0, nullptr);
    return TRUE;
}

__attribute__((visibility("default"))) void OnDestroy(HDOCKLET lpData, HWND) {
    if (lpData->hThread != nullptr) {
        PumpingWaitForThread(lpData->hThread, INFINITE);
        CloseHandle(lpData->hThread);
    }
    delete lpData;
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&OnCreate), PFN_OnCreate>);
static_assert(std::is_same_v<decltype(&OnLeftButtonClick), PFN_OnMouse>);
static_assert(std::is_same_v<decltype(&OnDestroy), PFN_OnDestroy>);
