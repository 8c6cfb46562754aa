/*
 * Carries calls from worker threads to one UI thread and lets threads wait for conditions without
 * polling tightly. A caller queues a function under the dispatcher's mutex and posts a Qt event;
 * the UI thread then empties the queue, either from that event or from inside PumpingWait. One
 * condition variable serves both directions: it tells a blocked caller that its call is over and a
 * pumping wait that something changed. InitializeUiThread must run on the thread that is to serve,
 * and after ShutdownUiThread new calls are refused until it runs again.
 */
#include "platform/ui_thread.h"
#include "platform/threads.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

namespace {

struct PendingCall {
    std::function<void()> fn;
    // Points at a local variable of the blocked caller, which stays valid because RunOnUiThread
    // does not return before it is set.
    bool* finished = nullptr;  // null for posted calls; guarded by the queue mutex
};

struct Dispatcher {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<PendingCall> queue;
    unsigned long long generation = 0;  // bumped by every NotifyUiWaiters
    std::thread::id uiThread;
    bool running = false;
    bool shutDown = false;
};

Dispatcher& D() {
    static Dispatcher* d = new Dispatcher;  // lives for the process: workers may outlive main()
    return *d;
}

const QEvent::Type kDrainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class DrainTarget : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == kDrainEvent) {
            ServePendingCalls();
            return true;
        }
        return QObject::event(e);
    }
};

DrainTarget* gTarget = nullptr;

// Called with the dispatcher's mutex held. One event drains the whole queue, so later events may
// find it empty.
void WakeUiThread() {
    if (gTarget != nullptr) QCoreApplication::postEvent(gTarget, new QEvent(kDrainEvent));
}

}  // namespace

void InitializeUiThread() {
    Dispatcher& d = D();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.uiThread = std::this_thread::get_id();
    d.running = true;
    d.shutDown = false;
    if (gTarget == nullptr) gTarget = new DrainTarget;
}

// Queued calls run before the refusal starts. Once shutDown is set under the mutex, no caller gets
// as far as WakeUiThread, so the target can be deleted without the lock.
void ShutdownUiThread() {
    ServePendingCalls();
    JoinFinishedThreads();
    Dispatcher& d = D();
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.shutDown = true;
        // A worker still waiting for its call gets it refused rather than
        // waiting for ever on a thread that no longer serves it.
        for (PendingCall& call : d.queue)
            if (call.finished != nullptr) *call.finished = true;
        d.queue.clear();
    }
    d.changed.notify_all();
    delete gTarget;
    gTarget = nullptr;
}

bool IsUiThread() {
    Dispatcher& d = D();
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.running && d.uiThread == std::this_thread::get_id();
}

bool RunOnUiThread(const std::function<void()>& fn) {
    Dispatcher& d = D();
    std::unique_lock<std::mutex> lock(d.mutex);
    if (d.shutDown) return false;
    if (!d.running || d.uiThread == std::this_thread::get_id()) {
        lock.unlock();
        fn();
        return true;
    }
    bool finished = false;
    // Stays false when shutdown sets finished without running the call, which is how the caller
    // learns of the refusal.
    bool ran = false;
    d.queue.push_back(PendingCall{[&] { fn(); ran = true; }, &finished});
    WakeUiThread();
    d.changed.notify_all();
    d.changed.wait(lock, [&] { return finished; });
    return ran;
}

bool PostToUiThread(std::function<void()> fn) {
    Dispatcher& d = D();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.shutDown || !d.running) return false;
    d.queue.push_back(PendingCall{std::move(fn), nullptr});
    WakeUiThread();
    d.changed.notify_all();
    return true;
}

void ServePendingCalls() {
    Dispatcher& d = D();
    std::unique_lock<std::mutex> lock(d.mutex);
    while (!d.queue.empty()) {
        PendingCall call = std::move(d.queue.front());
        d.queue.pop_front();
        // The call runs unlocked, so it may itself queue or run calls here; being already popped,
        // it is not run twice by a nested drain.
        lock.unlock();
        call.fn();
        lock.lock();
        if (call.finished != nullptr) {
            *call.finished = true;
            d.changed.notify_all();
        }
    }
}

void NotifyUiWaiters() {
    Dispatcher& d = D();
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        ++d.generation;
    }
    d.changed.notify_all();
}

bool PumpingWait(const std::function<bool()>& done, DWORD timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Dispatcher& d = D();
    const bool serving = IsUiThread();
    for (;;) {
        unsigned long long seen;
        {
            std::lock_guard<std::mutex> lock(d.mutex);
            // Read before done() is tested: a notification arriving between that test and the wait
            // changes the generation, so the wait ends at once.
            seen = d.generation;
        }
        if (serving) ServePendingCalls();
        if (done()) return true;
        std::unique_lock<std::mutex> lock(d.mutex);
        auto wake = [&] { return d.generation != seen || (serving && !d.queue.empty()); };
        // The slice bounds the wait should a condition change without a
        // notification; every change the layer makes does notify.
        auto until = Clock::now() + std::chrono::milliseconds(50);
        if (timeoutMs != INFINITE) {
            if (Clock::now() >= deadline) {
                lock.unlock();
                return done();
            }
            // With a timeout of 120 ms and no wakeups, the waits last about 50, 50 and 20 ms, then
            // done() is asked one last time.
            if (deadline < until) until = deadline;
        }
        d.changed.wait_until(lock, until, wake);
    }
}

}  // namespace platform
