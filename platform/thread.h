// A worker thread with its own stack size and an interruptible sleep, so
// owners can ask it to stop and join it without waiting out a long pause.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <pthread.h>

namespace morvek_platform {

class TPlatformThread {
public:
    explicit TPlatformThread(std::size_t stackBytes = 4u << 20);
    virtual ~TPlatformThread();  // terminates and joins when still running
    TPlatformThread(const TPlatformThread&) = delete;
    TPlatformThread& operator=(const TPlatformThread&) = delete;

    // Starts Execute() on a new thread; false when the thread could not start.
    bool Start();
    // Asks the work routine to stop and wakes it from SleepFor().
    void Terminate();
    // Waits until the thread has ended (no-op when never started).
    void WaitFor();
    bool Terminated() const { return terminated_.load(); }
    bool Finished() const { return finished_.load(); }

protected:
    virtual void Execute() = 0;
    // Sleeps `ms` milliseconds; returns false at once when termination is asked.
    bool SleepFor(long ms);

private:
    static void* Entry(void* self);
    std::size_t stackBytes_;
    pthread_t handle_{};
    bool started_ = false;
    bool joined_ = false;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::mutex wakeMutex_;
    std::condition_variable wake_;
};

}  // namespace morvek_platform
