// The suite's two background threads. Both stop promptly when asked: their
// pauses wake on termination, so the manager can join them at shutdown.
#pragma once
#include "platform/thread.h"

class TMorvekManager;

// One delayed background sync pass (first pass after start, check-update).
class TMorvekBgThread : public morvek_platform::TPlatformThread {
public:
    explicit TMorvekBgThread(TMorvekManager* manager) : manager_(manager) {}
    ~TMorvekBgThread() override {
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override;

private:
    TMorvekManager* manager_;
};

// Ticks every 500 ms; every 20 s the scheduled backup check, and on every
// third check one background sync pass.
class TMorvekBackupSchedulerThread : public morvek_platform::TPlatformThread {
public:
    explicit TMorvekBackupSchedulerThread(TMorvekManager& manager) : manager_(manager) {}
    ~TMorvekBackupSchedulerThread() override {
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override;

private:
    TMorvekManager& manager_;
};
