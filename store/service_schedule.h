// The next-service reading derived from an odometer reading and the service
// interval, shared by vehicle registration and job-card opening.
#pragma once
#include <climits>

// Formed in 64 bits and capped at the highest reading, so a reading near the
// top of the range keeps a schedule instead of wrapping round to a negative.
inline int ScheduledServiceKm(int odometerKm, int intervalKm) {
    const long long next = static_cast<long long>(odometerKm) + intervalKm;
    if (next > INT_MAX) return INT_MAX;
    if (next < INT_MIN) return INT_MIN;
    return static_cast<int>(next);
}
