// Timing of the benchmark: every operation runs several times and the
// median of its runs counts, so that one run slowed down by another
// program on the machine does not decide the figure. Beside the time on
// the wall clock, the processor time of this process (all its threads) is
// taken, which a busy machine disturbs far less.
#pragma once

#include <QString>

#include <functional>
#include <vector>

struct Timing {
    double median = 0; // seconds on the wall clock
    double cpu = 0;    // median processor seconds of this process
    double fastest = 0;
    double slowest = 0;
    int runs = 0;
};

// The samples of one operation, taken one run at a time.
class TimingSamples {
public:
    void add(double seconds, double cpuSeconds);
    Timing timing() const;

private:
    std::vector<double> seconds_;
    std::vector<double> cpu_;
};

// Measures one run of operation into samples.
void TimeOnce(TimingSamples& samples, const std::function<void()>& operation);

// Runs prepare (not timed) and then operation (timed), runs times.
Timing TimeRuns(int runs, const std::function<void()>& operation,
                const std::function<void()>& prepare = {});

// Processor seconds this process has used so far, all threads together.
double ProcessCpuSeconds();
// The peak resident memory of this process so far, in megabytes.
double PeakResidentMegabytes();
// The resident memory of this process now, in megabytes.
double ResidentMegabytes();
// The machine's load averages over 1, 5 and 15 minutes, as text.
QString MachineLoad();
// Whether more programs wanted to run over the last minute than the
// machine has cores.
bool MachineBusy();
