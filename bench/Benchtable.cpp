#include "Benchtable.h"

#include <cstdio>

namespace {

QString milliseconds(double seconds) {
    return QString::number(seconds * 1000.0, 'f', 1) + " ms";
}

QString targetText(const BenchLine& l) {
    QStringList parts;
    if (l.maxRatio > 0)
        parts << QString("ratio <= %1").arg(l.maxRatio, 0, 'f', 1);
    if (l.maxSeconds > 0)
        parts << "< " + QString::number(l.maxSeconds * 1000.0, 'f', 0) + " ms" +
                     (l.guide ? " (guide)" : "");
    return parts.isEmpty() ? "-" : parts.join(", ");
}

void printRow(const QStringList& cells) {
    static const int widths[] = {-44, 11, 11, 7, -28, -6};
    QString line;
    for (int i = 0; i < cells.size(); ++i)
        line += QString("%1 ").arg(cells[i], widths[i]);
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    std::printf("%s\n", qPrintable(line));
}

} // namespace

bool BenchLine::passes() const {
    if (maxRatio > 0 && (ratio() < 0 || ratio() > maxRatio))
        return false;
    return maxSeconds <= 0 || seconds < maxSeconds;
}

bool BenchTable::print() const {
    bool all = true;
    printRow({"operation", "time", "floor", "ratio", "target", "result"});
    printRow({QString(44, '-'), QString(11, '-'), QString(11, '-'), QString(7, '-'),
              QString(28, '-'), QString(6, '-')});
    for (const BenchLine& l : lines_) {
        const bool ok = l.passes();
        all = all && ok;
        printRow({l.operation, milliseconds(l.seconds),
                  l.floorSeconds > 0 ? milliseconds(l.floorSeconds) : "-",
                  l.ratio() > 0 ? QString::number(l.ratio(), 'f', 2) : "-", targetText(l),
                  ok ? "pass" : "FAIL"});
    }
    for (const MemoryLine& m : memory_) {
        const bool ok = m.passes();
        all = all && ok;
        printRow({m.operation, QString::number(m.megabytes, 'f', 1) + " MB", "-", "-",
                  "< " + QString::number(m.maxMegabytes, 'f', 0) + " MB", ok ? "pass" : "FAIL"});
    }
    for (const BenchLine& l : lines_)
        if (!l.note.isEmpty())
            std::printf("  %s: %s\n", qPrintable(l.operation), qPrintable(l.note));
    return all;
}
