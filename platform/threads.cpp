#include "platform/threads.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/error.h"

namespace platform {

namespace {

struct ThreadRecord {
    const void* owner = nullptr;
    DWORD id = 0;
    std::atomic<bool> finished{false};
    // Joined once the routine has returned: the thread still runs its
    // thread-local destructors (Qt's among them) after that, and the
    // process must not tear Qt down under it.
    std::thread thread;
    DWORD exitCode = STILL_ACTIVE;
    // Called on the thread once its routine has returned (guarded by the
    // table's mutex until then): how a responsive wait learns of the end.
    std::vector<std::function<void()>> onFinished;
};

struct ThreadTable {
    std::mutex mutex;
    std::condition_variable finished;
    std::unordered_map<HANDLE, std::shared_ptr<ThreadRecord>> handles;
    std::unordered_map<const void*, int> running;  // owner -> threads not yet returned
    std::vector<std::shared_ptr<ThreadRecord>> unjoined;  // closed handles of threads not yet joined
    std::uintptr_t nextHandle = 0x20004;
    DWORD nextId = 1000;
};

ThreadTable& T() {
    static ThreadTable* t = new ThreadTable;
    return *t;
}

thread_local DWORD tThreadId = 0;

std::shared_ptr<ThreadRecord> Lookup(HANDLE h) {
    ThreadTable& t = T();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.handles.find(h);
    return it == t.handles.end() ? nullptr : it->second;
}

}  // namespace

HANDLE CreateThread(void*, std::size_t, LPTHREAD_START_ROUTINE lpStartAddress, void* lpParameter, DWORD,
                    DWORD* lpThreadId) {
    return CreateOwnedThread(lpParameter, lpStartAddress, lpParameter, lpThreadId);
}

HANDLE CreateOwnedThread(const void* owner, LPTHREAD_START_ROUTINE lpStartAddress, void* lpParameter,
                         DWORD* lpThreadId) {
    if (lpStartAddress == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ThreadTable& t = T();
    auto record = std::make_shared<ThreadRecord>();
    record->owner = owner;
    HANDLE handle;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        handle = reinterpret_cast<HANDLE>(t.nextHandle);
        t.nextHandle += 4;
        record->id = t.nextId++;
        t.handles.emplace(handle, record);
        ++t.running[owner];
    }
    try {
        std::lock_guard<std::mutex> start(t.mutex);  // the record holds the thread before it can finish
        record->thread = std::thread([record, lpStartAddress, lpParameter] {
            tThreadId = record->id;
            DWORD code = lpStartAddress(lpParameter);
            ThreadTable& table = T();
            std::vector<std::function<void()>> onFinished;
            {
                std::lock_guard<std::mutex> lock(table.mutex);
                record->exitCode = code;
                record->finished = true;
                if (--table.running[record->owner] == 0) table.running.erase(record->owner);
                onFinished.swap(record->onFinished);
            }
            for (const auto& fn : onFinished) fn();
            table.finished.notify_all();
            NotifyUiWaiters();
        });
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(t.mutex);
        t.handles.erase(handle);
        if (--t.running[owner] == 0) t.running.erase(owner);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (lpThreadId != nullptr) *lpThreadId = record->id;
    return handle;
}

bool AnyThreadRunning(const void* owner) { return RunningThreadCount(owner) > 0; }

int RunningThreadCount(const void* owner) {
    ThreadTable& t = T();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.running.find(owner);
    return it == t.running.end() ? 0 : it->second;
}

DWORD WaitForSingleObject(HANDLE hThread, DWORD dwMilliseconds) {
    std::shared_ptr<ThreadRecord> record = Lookup(hThread);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    ThreadTable& t = T();
    std::unique_lock<std::mutex> lock(t.mutex);
    auto done = [&] { return record->finished.load(); };
    if (dwMilliseconds == INFINITE) {
        t.finished.wait(lock, done);
        return WAIT_OBJECT_0;
    }
    return t.finished.wait_for(lock, std::chrono::milliseconds(dwMilliseconds), done) ? WAIT_OBJECT_0
                                                                                      : WAIT_TIMEOUT;
}

DWORD PumpingWaitForThread(HANDLE hThread, DWORD dwMilliseconds) {
    std::shared_ptr<ThreadRecord> record = Lookup(hThread);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return PumpingWait([&] { return record->finished.load(); }, dwMilliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

DWORD WaitForThreadResponsive(HANDLE hThread) {
    std::shared_ptr<ThreadRecord> record = Lookup(hThread);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    if (!IsUiThread() || QCoreApplication::instance() == nullptr) return WaitForSingleObject(hThread, INFINITE);

    // The loop is the UI thread's alone: the ending thread only posts a call
    // to it, which finds the loop through this record while the wait runs
    // and finds nothing once it has returned.
    struct Waiting {
        QEventLoop* loop = nullptr;
    };
    auto waiting = std::make_shared<Waiting>();
    QEventLoop loop;
    waiting->loop = &loop;
    {
        ThreadTable& t = T();
        std::lock_guard<std::mutex> lock(t.mutex);
        if (record->finished) return WAIT_OBJECT_0;
        record->onFinished.push_back([waiting] {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] {
                if (waiting->loop != nullptr) waiting->loop->quit();
            }, Qt::QueuedConnection);
        });
    }
    // QCoreApplication::exit ends every event loop, this one too, and makes
    // a new one return at once: the program is quitting, and the caller
    // stops its thread rather than wait for it here.
    loop.exec();
    waiting->loop = nullptr;
    return record->finished ? WAIT_OBJECT_0 : WAIT_ABANDONED;
}

BOOL GetExitCodeThread(HANDLE hThread, DWORD* lpExitCode) {
    std::shared_ptr<ThreadRecord> record = Lookup(hThread);
    if (!record || lpExitCode == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(T().mutex);
    *lpExitCode = record->finished ? record->exitCode : STILL_ACTIVE;
    return TRUE;
}

namespace {
// Joins the thread when its routine has returned (a matter of moments);
// false when it still runs. Called without the table's lock.
bool JoinIfFinished(const std::shared_ptr<ThreadRecord>& record) {
    if (!record->finished) return false;
    if (record->thread.joinable()) {
        if (record->thread.get_id() == std::this_thread::get_id()) record->thread.detach();
        else record->thread.join();
    }
    return true;
}
}  // namespace

BOOL CloseHandle(HANDLE h) {
    ThreadTable& t = T();
    std::shared_ptr<ThreadRecord> record;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.handles.find(h);
        if (it == t.handles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        record = it->second;
        t.handles.erase(it);
    }
    if (!JoinIfFinished(record)) {
        std::lock_guard<std::mutex> lock(t.mutex);
        t.unjoined.push_back(record);
    }
    JoinFinishedThreads();
    return TRUE;
}

void JoinFinishedThreads() {
    ThreadTable& t = T();
    std::vector<std::shared_ptr<ThreadRecord>> candidates;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        candidates = t.unjoined;
        for (auto& [handle, record] : t.handles) candidates.push_back(record);
    }
    std::vector<std::shared_ptr<ThreadRecord>> joined;
    for (const auto& record : candidates)
        if (JoinIfFinished(record)) joined.push_back(record);
    std::lock_guard<std::mutex> lock(t.mutex);
    std::erase_if(t.unjoined, [&](const std::shared_ptr<ThreadRecord>& r) {
        return std::find(joined.begin(), joined.end(), r) != joined.end();
    });
}

DWORD GetCurrentThreadId() {
    if (tThreadId == 0) {
        // Threads the layer did not start (the UI thread among them) get an
        // identifier on first use.
        ThreadTable& t = T();
        std::lock_guard<std::mutex> lock(t.mutex);
        tThreadId = t.nextId++;
    }
    return tThreadId;
}

void Sleep(DWORD dwMilliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds)); }

}  // namespace platform
