/*
 * Process-wide clock. Now returns the pinned time when SetFixedTime stored a nonzero value and the
 * system time otherwise, and the two formatters render a time_t in the local zone through
 * localtime_r.
 */
#include "platform/clock.h"

#include <atomic>
#include <cstdio>

namespace morvek_clock {
namespace {
// 0 means unpinned, so the epoch itself cannot be pinned. The value is atomic, so a pin set from
// one thread is seen by all others.
std::atomic<std::time_t> g_fixed{0};

std::tm LocalParts(std::time_t t) {
    std::tm parts{};
    localtime_r(&t, &parts);
    return parts;
}
}  // namespace

std::time_t Now() {
    std::time_t fixed = g_fixed.load();
    return fixed != 0 ? fixed : std::time(nullptr);
}

void SetFixedTime(std::time_t t) { g_fixed.store(t); }

std::string LocalDate(std::time_t t) {
    std::tm p = LocalParts(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.tm_year + 1900, p.tm_mon + 1, p.tm_mday);
    return buf;
}

std::string LocalDateTime(std::time_t t) {
    std::tm p = LocalParts(t);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.tm_year + 1900, p.tm_mon + 1,
                  p.tm_mday, p.tm_hour, p.tm_min, p.tm_sec);
    return buf;
}
}  // namespace morvek_clock
