// The benchmark's result table: one line an operation with its median
// time, its floor (the bare SQL statement, or zip for the backup), the
// ratio of the two, the target and whether it holds.
#pragma once

#include <QString>
#include <QVector>

struct BenchLine {
    QString operation;
    double seconds = 0;
    double floorSeconds = -1; // none when negative
    double maxRatio = 0;      // target on time / floor; 0 for none
    double maxSeconds = 0;    // target on the time; 0 for none
    bool guide = false;       // the time target is a guide of the benchmark's own
    QString note;             // what was counted (rows, files)

    double ratio() const { return floorSeconds > 0 ? seconds / floorSeconds : -1; }
    bool passes() const;
};

struct MemoryLine {
    QString operation;
    double megabytes = 0;
    double maxMegabytes = 0;
    bool passes() const { return megabytes < maxMegabytes; }
};

class BenchTable {
public:
    void add(const BenchLine& line) { lines_.push_back(line); }
    void add(const MemoryLine& line) { memory_.push_back(line); }
    // Prints the table; returns whether every target holds.
    bool print() const;

private:
    QVector<BenchLine> lines_;
    QVector<MemoryLine> memory_;
};
