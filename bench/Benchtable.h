// The benchmark's result table: one line an operation with its median
// time on the wall clock and in processor seconds, its floor (the cheapest
// bare SQL statement, or zip for the backup), the ratio of the two, the
// target and whether it holds. The lines can be saved and two saved runs
// on centres of different sizes compared: how the processor time grew.
#pragma once

#include <QString>
#include <QVector>

struct BenchLine {
    QString operation;
    double seconds = 0;
    double cpu = 0;
    double floorSeconds = -1; // none when negative
    double floorCpu = -1;
    double maxRatio = 0;      // target on time / floor; 0 for none
    double maxSeconds = 0;    // target on the time; 0 for none
    bool guide = false;       // the time target is a guide of the benchmark's own
    QString note;             // what was counted (rows, files)
    bool ratioOnWall = false; // the floor runs in another process: compare wall times
    bool report = false;      // a report: its growth with the centre has a target

    // The processor time against the floor's, both of this process, which
    // other programs on the machine disturb least; the wall clock where the
    // floor is another program.
    double ratio() const;
    // On a machine busier than its cores the wall clock measures the other
    // programs as much as this one: the time target is then judged on the
    // processor time (of all threads, which is never less than the wall
    // time of a quiet machine).
    bool passes(bool onCpu) const;
};

struct MemoryLine {
    QString operation;
    double megabytes = 0;
    double maxMegabytes = 0; // 0 for no target at this size
    bool passes() const { return maxMegabytes <= 0 || megabytes < maxMegabytes; }
};

class BenchTable {
public:
    void add(const BenchLine& line) { lines_.push_back(line); }
    void add(const MemoryLine& line) { memory_.push_back(line); }
    // Prints the table; returns whether every target holds. With onCpu the
    // time targets are judged on the processor time.
    bool print(bool onCpu) const;
    // Writes the lines, one an operation, for a later comparison.
    bool save(const QString& file, int scale) const;

private:
    QVector<BenchLine> lines_;
    QVector<MemoryLine> memory_;
};

// Prints the growth of each operation's processor time from the saved run
// at the smaller size to the one at the larger; a report's must stay
// within maxGrowthPerScale times the growth of the centre. Returns whether
// every target holds; false with a line on stderr when a file is unreadable.
bool PrintGrowth(const QString& smallRun, const QString& largeRun, double maxGrowthPerScale);
