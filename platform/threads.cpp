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
    std::uintptr_t nextHandle = 0x20004;
    DWORD nextId = 1000;
};

ThreadTable& T() {
    static ThreadTable* t = new ThreadTable;
    return *t;
}

thread_local DWORD tThreadId = 0;

// The system threads the routines run on. One that has run its routine
// waits a while for the next before it ends, and a new routine starts on a
// waiting one rather than on a new thread: it finds what its thread keeps
// for itself ready, Qt's font caches above all, which a fresh thread loads
// anew for its first text (a caption takes several times longer on it).
// A thread that ends is joined, since after its last routine it still runs
// its thread-local destructors (Qt's among them) and the process must not
// tear Qt down under it.
class Workers {
public:
    // A routine, and what makes its end known (after which a join sees its
    // thread as waiting or ended).
    struct Task {
        std::function<DWORD()> routine;
        std::function<void(DWORD)> finish;
    };

    static Workers& Get() {
        // Never destroyed: a thread may still be ending as the process exits.
        static Workers* workers = new Workers;
        return *workers;
    }

    // Runs task on a waiting thread, else on a new one; throws
    // std::system_error when no thread can be had.
    void Start(Task task) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (waiting_ > static_cast<int>(tasks_.size())) {
            tasks_.push_back(std::move(task));
            lock.unlock();
            wake_.notify_all();
            return;
        }
        std::thread thread([this, first = std::move(task)]() mutable { Run(std::move(first)); });
        threads_.emplace(thread.get_id(), std::move(thread));
    }

    // Joins the threads that have ended, and with all the waiting ones too
    // (they end for it).
    void Join(bool bWaitingToo) {
        std::vector<std::thread> ended;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (bWaitingToo && waiting_ > 0) {
                // Those waiting now leave, for a task handed to them
                // already or for good; one that comes to wait later stays.
                const int waiting = waiting_, left = left_;
                ++retire_;
                wake_.notify_all();
                left_changed_.wait(lock, [&] { return left_ - left >= waiting; });
            }
            for (const std::thread::id& id : ended_) {
                auto it = threads_.find(id);
                if (it == threads_.end()) continue;
                ended.push_back(std::move(it->second));
                threads_.erase(it);
            }
            ended_.clear();
        }
        for (std::thread& thread : ended)
            if (thread.get_id() == std::this_thread::get_id()) thread.detach();
            else thread.join();
    }

private:
    // Waiting threads kept, and for how long each waits.
    static constexpr int kMaxWaiting = 4;
    static constexpr std::chrono::seconds kWait{60};

    void Run(Task task) {
        for (;;) {
            const DWORD code = task.routine();
            // Waiting, or ended, before the end is made known: whoever
            // joins the finished threads then finds this one among them.
            std::unique_lock<std::mutex> lock(mutex_);
            const bool wait = waiting_ < kMaxWaiting;
            if (wait) ++waiting_;
            else ended_.push_back(std::this_thread::get_id());
            const int retire = retire_;
            lock.unlock();
            task.finish(code);
            task = Task{};
            if (!wait) return;
            lock.lock();
            wake_.wait_for(lock, kWait, [&] { return !tasks_.empty() || retire_ != retire; });
            --waiting_;
            ++left_;
            left_changed_.notify_all();
            // A task handed over is run even when the waiting ones are
            // told to end: it was handed over for a waiting thread to run.
            if (tasks_.empty()) {
                ended_.push_back(std::this_thread::get_id());
                return;
            }
            task = std::move(tasks_.front());
            tasks_.erase(tasks_.begin());
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, left_changed_;
    std::vector<Task> tasks_;  // handed to waiting threads, not yet taken
    int waiting_ = 0;
    int retire_ = 0;  // raised to end the waiting threads
    int left_ = 0;    // how many times a thread has stopped waiting
    std::unordered_map<std::thread::id, std::thread> threads_;
    std::vector<std::thread::id> ended_;  // returned for good, not yet joined
};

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
        Workers::Get().Start(Workers::Task{
            [record, lpStartAddress, lpParameter] {
                // As a new thread's: its own identifier, no error yet.
                tThreadId = record->id;
                SetLastError(ERROR_SUCCESS);
                return lpStartAddress(lpParameter);
            },
            [record](DWORD code) {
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
            }});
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

BOOL CloseHandle(HANDLE h) {
    ThreadTable& t = T();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.handles.find(h);
        if (it == t.handles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        t.handles.erase(it);
    }
    Workers::Get().Join(false);
    return TRUE;
}

void JoinFinishedThreads() { Workers::Get().Join(true); }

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
