// The one clock of the program. Tests may pin it to a fixed moment.
#pragma once
#include <ctime>
#include <string>

namespace morvek_clock {
// Current time as seconds since the epoch (the pinned value when set).
std::time_t Now();
// Pin the clock to `t`; 0 releases it back to the system clock.
void SetFixedTime(std::time_t t);
// Local time formats used throughout: "yyyy-mm-dd" and "yyyy-mm-dd hh:nn:ss".
std::string LocalDate(std::time_t t);
std::string LocalDateTime(std::time_t t);
inline std::string TodayText() { return LocalDate(Now()); }
inline std::string NowText() { return LocalDateTime(Now()); }
}  // namespace morvek_clock
