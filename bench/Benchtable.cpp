#include "Benchtable.h"

#include <QFile>
#include <QMap>
#include <QTextStream>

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
    static const int widths[] = {-44, 11, 11, 11, 7, -28, -6};
    QString line;
    for (int i = 0; i < cells.size(); ++i)
        line += QString("%1 ").arg(cells[i], widths[i]);
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    std::printf("%s\n", qPrintable(line));
}

void printRule() {
    printRow({QString(44, '-'), QString(11, '-'), QString(11, '-'), QString(11, '-'),
              QString(7, '-'), QString(28, '-'), QString(6, '-')});
}

struct SavedLine {
    double cpu = 0;
    double seconds = 0;
    bool report = false;
};

// The saved lines of a run by operation, and the size of its centre.
bool readRun(const QString& file, QMap<QString, SavedLine>& lines, QStringList& order, int& scale) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream text(&in);
    scale = 0;
    while (!text.atEnd()) {
        const QStringList fields = text.readLine().split('\t');
        if (fields.size() == 2 && fields[0] == "scale")
            scale = fields[1].toInt();
        else if (fields.size() == 4) {
            lines[fields[0]] = {fields[2].toDouble(), fields[1].toDouble(), fields[3] == "report"};
            order << fields[0];
        }
    }
    return scale > 0;
}

} // namespace

double BenchLine::ratio() const {
    if (ratioOnWall)
        return floorSeconds > 0 ? seconds / floorSeconds : -1;
    return floorCpu > 0 ? cpu / floorCpu : -1;
}

bool BenchLine::passes(bool onCpu) const {
    if (maxRatio > 0 && (ratio() < 0 || ratio() > maxRatio))
        return false;
    return maxSeconds <= 0 || (onCpu ? cpu : seconds) < maxSeconds;
}

bool BenchTable::print(bool onCpu) const {
    bool all = true;
    std::printf("time targets judged on the %s\n\n",
                onCpu ? "processor time (the machine is busier than its cores)" : "wall clock");
    printRow({"operation", "time", "cpu", "floor", "ratio", "target", "result"});
    printRule();
    for (const BenchLine& l : lines_) {
        const bool ok = l.passes(onCpu);
        all = all && ok;
        const double floor = l.ratioOnWall ? l.floorSeconds : l.floorCpu;
        printRow({l.operation, milliseconds(l.seconds), milliseconds(l.cpu),
                  floor > 0 ? milliseconds(floor) : "-",
                  l.ratio() > 0 ? QString::number(l.ratio(), 'f', 2) : "-", targetText(l),
                  ok ? "pass" : "FAIL"});
    }
    for (const MemoryLine& m : memory_) {
        const bool ok = m.passes();
        all = all && ok;
        printRow({m.operation, QString::number(m.megabytes, 'f', 1) + " MB", "-", "-", "-",
                  m.maxMegabytes > 0 ? "< " + QString::number(m.maxMegabytes, 'f', 0) + " MB" : "-",
                  ok ? "pass" : "FAIL"});
    }
    for (const BenchLine& l : lines_)
        if (!l.note.isEmpty())
            std::printf("  %s: %s\n", qPrintable(l.operation), qPrintable(l.note));
    return all;
}

bool BenchTable::save(const QString& file, int scale) const {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream text(&out);
    text << "scale\t" << scale << "\n";
    for (const BenchLine& l : lines_)
        text << l.operation << "\t" << l.seconds << "\t" << l.cpu << "\t"
             << (l.report ? "report" : "other") << "\n";
    return text.status() == QTextStream::Ok;
}

bool PrintGrowth(const QString& smallRun, const QString& largeRun, double maxGrowthPerScale) {
    QMap<QString, SavedLine> small, large;
    QStringList order, unused;
    int smallScale = 0, largeScale = 0;
    if (!readRun(smallRun, small, order, smallScale) ||
        !readRun(largeRun, large, unused, largeScale)) {
        std::fprintf(stderr, "velmo-bench: cannot read %s or %s\n", qPrintable(smallRun),
                     qPrintable(largeRun));
        return false;
    }
    const double limit = maxGrowthPerScale * largeScale / smallScale;
    std::printf("growth of the processor time from %dx to %dx the centre\n", smallScale,
                largeScale);
    printRow({"operation", QString("cpu %1x").arg(smallScale), QString("cpu %1x").arg(largeScale),
              "-", "growth", "target", "result"});
    printRule();
    bool all = true;
    for (const QString& operation : order) {
        if (!large.contains(operation))
            continue;
        const SavedLine& one = small[operation];
        const SavedLine& big = large[operation];
        const double growth = one.cpu > 0 ? big.cpu / one.cpu : 0;
        const bool ok = !big.report || (growth > 0 && growth <= limit);
        all = all && ok;
        printRow({operation, milliseconds(one.cpu), milliseconds(big.cpu), "-",
                  QString::number(growth, 'f', 1),
                  big.report ? QString("growth <= %1").arg(limit, 0, 'f', 0) : "-",
                  ok ? "pass" : "FAIL"});
    }
    return all;
}
