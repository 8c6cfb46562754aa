#include <gtest/gtest.h>

#include <atomic>

#include "platform/threads.h"
#include "platform/ui_thread.h"
#include "platform/windows.h"
#include "tests/support/pump.h"

using namespace platform;

namespace {

struct Job {
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    HWND sendTo = nullptr;
    DWORD exitCode = 0;
};

DWORD WaitForRelease(void* p) {
    auto* job = static_cast<Job*>(p);
    job->started = true;
    while (!job->release) Sleep(1);
    if (job->sendTo != nullptr) SendMessageW(job->sendTo, WM_USER, 0, 0);
    return job->exitCode;
}

LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    static int sends = 0;
    if (msg == WM_USER) return ++sends;
    return DefWindowProcW(hwnd, msg, w, l);
}

}  // namespace

TEST(Threads, TrackedPerOwnerUntilTheyReturn) {
    Job a, b;
    a.exitCode = 7;
    int ownerA = 0, ownerB = 0;
    HANDLE ha = CreateOwnedThread(&ownerA, WaitForRelease, &a, nullptr);
    HANDLE hb = CreateOwnedThread(&ownerB, WaitForRelease, &b, nullptr);
    ASSERT_NE(ha, nullptr);
    ASSERT_NE(hb, nullptr);
    EXPECT_TRUE(AnyThreadRunning(&ownerA));
    EXPECT_TRUE(AnyThreadRunning(&ownerB));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(ha, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(ha, 10), WAIT_TIMEOUT);

    a.release = true;
    EXPECT_EQ(WaitForSingleObject(ha, INFINITE), WAIT_OBJECT_0);
    EXPECT_FALSE(AnyThreadRunning(&ownerA));
    EXPECT_TRUE(AnyThreadRunning(&ownerB)) << "another owner's thread is unaffected";
    EXPECT_TRUE(GetExitCodeThread(ha, &code));
    EXPECT_EQ(code, 7u);

    // Closing the handle of a running thread neither stops nor loses it.
    EXPECT_TRUE(CloseHandle(hb));
    EXPECT_TRUE(AnyThreadRunning(&ownerB));
    b.release = true;
    EXPECT_TRUE(PumpingWait([&] { return !AnyThreadRunning(&ownerB); }, 10000));
    EXPECT_TRUE(CloseHandle(ha));
    EXPECT_FALSE(CloseHandle(ha));
    EXPECT_EQ(WaitForSingleObject(ha, 0), WAIT_FAILED);
}

TEST(Threads, PlainCreateThreadIsOwnedByItsParameter) {
    Job job;
    job.release = true;
    HANDLE h = CreateThread(nullptr, 0, WaitForRelease, &job, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_FALSE(AnyThreadRunning(&job));
    CloseHandle(h);
}

TEST(Threads, PumpingWaitServesAThreadThatSendsToTheUiThread) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = u"PumpTarget";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND target = CreateWindowExW(0, u"PumpTarget", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    Job job;
    job.sendTo = target;
    HANDLE h = CreateOwnedThread(&job, WaitForRelease, &job, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return job.started.load(); }));
    job.release = true;
    // The thread's SendMessage needs the UI thread; a plain wait would hang.
    EXPECT_EQ(PumpingWaitForThread(h, 10000), WAIT_OBJECT_0);
    CloseHandle(h);
    DestroyWindow(target);
    UnregisterClassW(u"PumpTarget", nullptr);
}
