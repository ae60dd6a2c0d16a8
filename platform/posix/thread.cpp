/*
 * Runs a derived class's Execute() on its own pthread with a chosen stack size. Terminate() raises
 * a flag under the wake mutex and notifies, so a pending SleepFor() returns early, and WaitFor()
 * joins the thread at most once.
 */
#include "platform/thread.h"

#include <chrono>
#include <cstdio>
#include <exception>

namespace morvek_platform {

TPlatformThread::TPlatformThread(std::size_t stackBytes) : stackBytes_(stackBytes) {}

TPlatformThread::~TPlatformThread() {
    // Derived parts are already gone here; owners should stop the thread in
    // their own destructor. This is the last safety net against a detached run.
    Terminate();
    WaitFor();
}

bool TPlatformThread::Start() {
    // A second Start() does nothing and reports success; started_ also keeps WaitFor() from
    // joining a handle that was never created.
    if (started_) return true;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setstacksize(&attr, stackBytes_);
    started_ = pthread_create(&handle_, &attr, &TPlatformThread::Entry, this) == 0;
    // The attribute is only needed by pthread_create, so it is released straight after, whether or
    // not the thread started.
    pthread_attr_destroy(&attr);
    return started_;
}

void* TPlatformThread::Entry(void* self) {
    auto* t = static_cast<TPlatformThread*>(self);
    try {
        t->Execute();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "worker thread ended by error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "worker thread ended by unknown error\n");
    }
    // Set after Execute() returns or throws, so Finished() turns true however the work ends.
    t->finished_.store(true);
    return nullptr;
}

void TPlatformThread::Terminate() {
    {
        // Setting the flag while holding the mutex SleepFor() waits on means a sleeper cannot test
        // the flag and then miss this notify.
        std::lock_guard<std::mutex> lock(wakeMutex_);
        terminated_.store(true);
    }
    wake_.notify_all();
}

void TPlatformThread::WaitFor() {
    if (!started_ || joined_) return;
    pthread_join(handle_, nullptr);
    joined_ = true;
}

bool TPlatformThread::SleepFor(long ms) {
    std::unique_lock<std::mutex> lock(wakeMutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return terminated_.load(); });
    // The predicate is tested before waiting, so a termination asked before the call also returns
    // false at once.
    return !terminated_.load();
}

}  // namespace morvek_platform
