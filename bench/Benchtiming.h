// Timing of the benchmark: every operation runs several times and the
// median of its runs counts, so that one run slowed down by another
// program on the machine does not decide the figure.
#pragma once

#include <functional>

struct Timing {
    double median = 0; // seconds
    double fastest = 0;
    double slowest = 0;
    int runs = 0;
};

// Runs prepare (not timed) and then operation (timed), runs times.
Timing TimeRuns(int runs, const std::function<void()>& operation,
                const std::function<void()>& prepare = {});

// The peak resident memory of this process so far, in megabytes.
double PeakResidentMegabytes();
// The resident memory of this process now, in megabytes.
double ResidentMegabytes();
