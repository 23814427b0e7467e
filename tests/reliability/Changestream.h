// The numbered stream of changes the crash test commits, and the state the
// centre's records must be in after change n.
//
// Change n is one transaction; what it does depends on n % 4:
//   0  adds the student with number n ("學生n", remark "新");
//   1  marks student n - 1 (remark "改n");
//   2  adds the lesson dated n (hours n % 7 + 0.5) with the attendance of
//      student n - 2 (present) and of student n - 6 (on leave);
//   3  marks every attendance of lesson n - 1 absent, removes lesson n - 9
//      with its attendances and removes student n - 19 (no lesson refers to
//      that student any more by then).
// Each step only touches records that exist, so the stream starts at 1.
#pragma once

#include <QString>
#include <map>
#include <utility>

class velmoDatabase;

struct CentreState {
    std::map<int, std::pair<QString, QString>> students; // number -> name, remark
    std::map<qint64, double> lessons;                    // date -> hours
    std::map<std::pair<qint64, int>, int> attendances;   // (lesson date, student) -> status
    int orphanAttendances = 0; // attendances whose lesson or student is gone

    bool operator==(const CentreState&) const = default;
};

// Applies change n to the records and leaves the transaction open.
void ApplyChange(int n, velmoDatabase& db);
// Applies change n to a state held in memory.
void ApplyChange(int n, CentreState& state);
// Reads the state of the records.
CentreState ReadState(velmoDatabase& db);
// A short description of how two states differ, for test failures.
QString Difference(const CentreState& expected, const CentreState& actual);
