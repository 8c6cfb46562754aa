#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/error.h"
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

namespace {

struct Seen {
    DWORD lastError = 0xFFFF;
    DWORD layerId = 0;
    std::thread::id systemId;
};

DWORD Look(void* p) {
    auto* seen = static_cast<Seen*>(p);
    seen->lastError = GetLastError();
    seen->layerId = GetCurrentThreadId();
    seen->systemId = std::this_thread::get_id();
    SetLastError(ERROR_FILE_NOT_FOUND);  // left behind for the next routine
    return 0;
}

// The system thread a routine ran on, by its kernel identifier: unlike a
// std::thread::id, not given again to a thread made after it ended.
struct OnThread {
    Job job;
    pid_t tid = 0;
};

DWORD RecordThread(void* p) {
    auto* on = static_cast<OnThread*>(p);
    on->tid = gettid();
    return WaitForRelease(&on->job);
}

bool SystemThreadAlive(pid_t tid) { return std::filesystem::exists("/proc/self/task/" + std::to_string(tid)); }

}  // namespace

TEST(Threads, ARoutineOnAThreadThatRanAnotherStartsAsOnANewThread) {
    // Routines one after the other end up on a system thread an earlier one
    // ran on; each still starts with no error and an identifier of its own.
    std::vector<Seen> seen(50);
    bool reused = false;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        HANDLE h = CreateOwnedThread(&seen, Look, &seen[i], nullptr);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
        CloseHandle(h);
        EXPECT_EQ(seen[i].lastError, static_cast<DWORD>(ERROR_SUCCESS));
        for (std::size_t k = 0; k < i; ++k) {
            EXPECT_NE(seen[k].layerId, seen[i].layerId);
            reused = reused || seen[k].systemId == seen[i].systemId;
        }
        Sleep(1);  // time for the thread to be waiting for the next
    }
    EXPECT_TRUE(reused);
}

TEST(Threads, JoiningTheFinishedOnesEndsTheWaitingThreadsAndNewOnesStillStart) {
    // Several at once, so that more threads run than wait afterwards.
    std::vector<OnThread> routines(6);
    std::vector<HANDLE> handles;
    for (OnThread& on : routines) handles.push_back(CreateOwnedThread(&routines, RecordThread, &on, nullptr));
    for (OnThread& on : routines)
        while (!on.job.started) Sleep(1);
    for (OnThread& on : routines) on.job.release = true;
    for (HANDLE h : handles) {
        EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
        CloseHandle(h);
    }
    JoinFinishedThreads();
    for (const OnThread& on : routines) EXPECT_FALSE(SystemThreadAlive(on.tid)) << "none left waiting or ending";

    OnThread after;
    after.job.release = true;
    HANDLE h = CreateOwnedThread(&after, RecordThread, &after, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    CloseHandle(h);
    EXPECT_NE(after.tid, 0);
}
