#include "Benchtiming.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include <sys/resource.h>
#include <unistd.h>

namespace {

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

void TimingSamples::add(double seconds, double cpuSeconds) {
    seconds_.push_back(seconds);
    cpu_.push_back(cpuSeconds);
}

Timing TimingSamples::timing() const {
    Timing t;
    t.runs = static_cast<int>(seconds_.size());
    if (seconds_.empty())
        return t;
    t.median = median(seconds_);
    t.cpu = median(cpu_);
    t.fastest = *std::min_element(seconds_.begin(), seconds_.end());
    t.slowest = *std::max_element(seconds_.begin(), seconds_.end());
    return t;
}

void TimeOnce(TimingSamples& samples, const std::function<void()>& operation) {
    const double cpuBefore = ProcessCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    operation();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    samples.add(seconds, ProcessCpuSeconds() - cpuBefore);
}

Timing TimeRuns(int runs, const std::function<void()>& operation,
                const std::function<void()>& prepare) {
    TimingSamples samples;
    for (int i = 0; i < std::max(1, runs); ++i) {
        if (prepare)
            prepare();
        TimeOnce(samples, operation);
    }
    return samples.timing();
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double PeakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

double ResidentMegabytes() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

QString MachineLoad() {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3)
        return "unknown";
    return QString("%1 %2 %3 (1, 5, 15 min) on %4 cores")
        .arg(load[0], 0, 'f', 2)
        .arg(load[1], 0, 'f', 2)
        .arg(load[2], 0, 'f', 2)
        .arg(sysconf(_SC_NPROCESSORS_ONLN));
}

bool MachineBusy() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 && load[0] > static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN));
}
