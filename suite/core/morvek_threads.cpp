/*
 * Runs the two suite background threads: a one-off sync pass after a 1.2 s pause, and a scheduler
 * that counts 500 ms sleeps until terminated. A false SleepFor ends either one at once. Guarded
 * logs std::exception messages, drops other throws and keeps the loop running.
 */
#include "suite/core/morvek_threads.h"

#include <cstdio>
#include <exception>

#include "suite/core/morvek_manager.h"

void TMorvekBgThread::Execute() {
    if (!SleepFor(1200)) return;
    if (manager_) manager_->BackgroundSyncPass();
}

namespace {
// A failed check must not end the schedule.
template <class F>
void Guarded(F&& work) {
    try {
        work();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scheduler: %s\n", e.what());
    } catch (...) {
    }
}
}  // namespace

void TMorvekBackupSchedulerThread::Execute() {
    long counterMs = 0;
    int checks = 0;
    while (!Terminated()) {
        if (!SleepFor(500)) return;
        counterMs += 500;
        if (counterMs < 20000) continue;
        counterMs = 0;
        Guarded([this] { manager_.RunScheduledBackupCheck(); });
        // This comes to once per 60 s of counted sleep.
        if (++checks % 3 == 0) Guarded([this] { manager_.BackgroundSyncPass(); });
    }
}
