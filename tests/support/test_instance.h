// A docklet instance record made by hand, as the tests of one part of the
// docklet need it: zero-filled, with no current strip or profile, and
// nothing else running. However the test ends, the record is torn down the
// one way the docklet itself ends an instance (core/instance.cpp's
// OnDestroy): the strip window closed, threads stopped, the update timer
// killed, images and lists freed, the record deleted. A test that made no
// dock window, strip window, thread or image finds every step a no-op.
#pragma once

#include "core/docklet_state.h"
#include "presentation/strip_composition.h"

namespace testsupport {

inline void DestroyTestInstance(zandelle::_DOCKLET_STATE* lpData) {
    using namespace zandelle;
    if (lpData == nullptr) return;
    if (lpData->hwndStrip != nullptr) SendMessageW(lpData->hwndStrip, WM_CLOSE, 0, 0);
    StopInstanceThreads(lpData);
    if (lpData->hwndDocklet != nullptr) {
        KillTimer(lpData->hwndDocklet, UPDATE_TIMER_ID);
        KillTimer(lpData->hwndDocklet, STRIP_CHANGED_TIMER_ID);
    }
    FreeInstanceImages(lpData);
    if (lpData->hbmpIconMenu != nullptr) DeleteObject(lpData->hbmpIconMenu);
    lpData->hbmpIconMenu = nullptr;
    FreeProfiles(lpData);
    FreeStrips(lpData);
    if (lpData->gdiplusToken != 0) GdiplusShutdown(lpData->gdiplusToken);
    delete lpData;
}

class TestInstance {
public:
    TestInstance() : lpData_(new zandelle::_DOCKLET_STATE{}) {
        lpData_->iCurrentStrip = -1;
        lpData_->iCurrentProfile = -1;
    }
    ~TestInstance() { Destroy(); }
    TestInstance(const TestInstance&) = delete;
    TestInstance& operator=(const TestInstance&) = delete;

    zandelle::_DOCKLET_STATE* get() const { return lpData_; }
    zandelle::_DOCKLET_STATE* operator->() const { return lpData_; }
    operator zandelle::_DOCKLET_STATE*() const { return lpData_; }

    // Ends the instance now, where a test's teardown must do it before
    // something else; the destructor then has nothing left to do.
    void Destroy() {
        DestroyTestInstance(lpData_);
        lpData_ = nullptr;
    }

private:
    zandelle::_DOCKLET_STATE* lpData_;
};

}  // namespace testsupport
