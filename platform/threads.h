// Threads and waits.
//
// Every thread started here is tracked with an owner (an opaque pointer, the
// docklet instance for the docklet's threads), so the dock and the tests can
// ask whether any thread of an owner still runs. Stopping a thread is always
// cooperative: its owner raises a flag of its own and waits with
// PumpingWaitForThread, which serves the calls the thread carries to the UI
// thread meanwhile, so the stop cannot deadlock. Nothing here kills a thread.
#pragma once

#include "platform/ui_thread.h"
#include "platform/wintypes.h"

namespace platform {

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD STILL_ACTIVE = 259;

// CreateThread with the parameter as the thread's owner.
ZP_EXPORT HANDLE CreateThread(void* lpThreadAttributes, std::size_t dwStackSize,
                              LPTHREAD_START_ROUTINE lpStartAddress, void* lpParameter, DWORD dwCreationFlags,
                              DWORD* lpThreadId);
// The same with an explicit owner.
ZP_EXPORT HANDLE CreateOwnedThread(const void* owner, LPTHREAD_START_ROUTINE lpStartAddress, void* lpParameter,
                                   DWORD* lpThreadId);

// Whether any thread of this owner has not yet returned from its routine.
ZP_EXPORT bool AnyThreadRunning(const void* owner);
ZP_EXPORT int RunningThreadCount(const void* owner);

// A plain wait for the thread to finish: WAIT_OBJECT_0, WAIT_TIMEOUT, or
// WAIT_FAILED for a handle that is not a thread.
ZP_EXPORT DWORD WaitForSingleObject(HANDLE hThread, DWORD dwMilliseconds);
// The same, serving carried calls while it waits when called on the UI
// thread (see PumpingWait).
ZP_EXPORT DWORD PumpingWaitForThread(HANDLE hThread, DWORD dwMilliseconds);

// The wait of a window that stays in use while a worker runs for it (a
// dialog's "Test" button): on the UI thread, runs the event loop until the
// thread has returned from its routine, so windows repaint and move, input
// reaches them, timers fire and carried calls are served. Everything an
// open modal dialog lets through may happen meanwhile, the caller's own
// window procedure included: the caller keeps its window from acting on
// what it is in the middle of (ending the dialog, say) until the wait
// returns. Modality holds as before: windows a shown modal blocks stay
// blocked. Returns WAIT_OBJECT_0 once the thread has ended, WAIT_ABANDONED
// when the program's event loops were told to end (the program is
// quitting) before it did, WAIT_FAILED for a handle that is not a thread.
// On a thread other than the UI thread it is WaitForSingleObject(INFINITE).
// After WAIT_ABANDONED the thread still runs: stop it as usual (raise its
// flag, PumpingWaitForThread) before freeing what it uses.
ZP_EXPORT DWORD WaitForThreadResponsive(HANDLE hThread);

ZP_EXPORT BOOL GetExitCodeThread(HANDLE hThread, DWORD* lpExitCode);
// Closing a handle does not stop the thread; the record goes when both the
// handle is closed and the thread has finished.
ZP_EXPORT BOOL CloseHandle(HANDLE h);

// Joins every thread whose routine has returned, so none is still ending
// when the program tears its libraries down. The UI thread's shutdown calls
// it; threads still running are left alone.
ZP_EXPORT void JoinFinishedThreads();

ZP_EXPORT DWORD GetCurrentThreadId();
ZP_EXPORT void Sleep(DWORD dwMilliseconds);

}  // namespace platform
