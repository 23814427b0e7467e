#include "Benchtiming.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

Timing TimeRuns(int runs, const std::function<void()>& operation,
                const std::function<void()>& prepare) {
    std::vector<double> seconds;
    for (int i = 0; i < std::max(1, runs); ++i) {
        if (prepare)
            prepare();
        QElapsedTimer clock;
        clock.start();
        operation();
        seconds.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    std::sort(seconds.begin(), seconds.end());
    Timing t;
    t.runs = static_cast<int>(seconds.size());
    t.fastest = seconds.front();
    t.slowest = seconds.back();
    const size_t middle = seconds.size() / 2;
    t.median = seconds.size() % 2 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
    return t;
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
