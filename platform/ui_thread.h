// The user-interface thread and the calls carried to it.
//
// Qt widgets live on one thread. A worker that acts on a window hands the
// call to that thread and waits, as Windows does for a window of another
// thread. The layer keeps its own queue of such calls: the UI thread drains
// it from its event loop and from every pumping wait, so the UI thread can
// wait for a worker without the worker's pending call deadlocking them both.
#pragma once

#include <functional>

#include "platform/wintypes.h"

namespace platform {

// Makes the calling thread the UI thread. Call once, after the Qt application
// object exists and before any window is created.
ZP_EXPORT void InitializeUiThread();
// Stops carrying calls: the queue is drained once more, later calls from
// workers are refused (RunOnUiThread returns false without running them).
ZP_EXPORT void ShutdownUiThread();
ZP_EXPORT bool IsUiThread();

// Runs fn on the UI thread and returns when it has run. On the UI thread
// (or before a UI thread exists) fn runs at once. Returns false when fn was
// not run because the UI thread has shut down.
ZP_EXPORT bool RunOnUiThread(const std::function<void()>& fn);
// Queues fn for the UI thread and returns at once.
ZP_EXPORT bool PostToUiThread(std::function<void()> fn);

// Runs the calls workers have queued so far. UI thread only.
ZP_EXPORT void ServePendingCalls();

// The pumping wait: on the UI thread, serves queued calls until done()
// returns true or timeoutMs passes (INFINITE waits for ever). Nothing else
// runs meanwhile: no timers, no input, so no user action re-enters the
// docklet while it waits. On another thread it is a plain wait. Returns
// done()'s last answer. done() is tested again after every NotifyUiWaiters.
constexpr DWORD INFINITE = 0xFFFFFFFF;
ZP_EXPORT bool PumpingWait(const std::function<bool()>& done, DWORD timeoutMs);
// Wakes every pumping wait so it tests its condition again.
ZP_EXPORT void NotifyUiWaiters();

}  // namespace platform
