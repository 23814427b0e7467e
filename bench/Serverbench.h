// The large centre on a server: its records put into a schema of their
// own on the server named by a connection string, the work folder pointed
// at it, and four desks working on it at once.
#pragma once

#include <QString>

class BenchTable;

class ServerBench {
public:
    // Connects with connection (a libpq string of a server the benchmark
    // may use) and gives the centre of the file in folder a schema there.
    ServerBench(const QString& connection, const QString& folder);
    ~ServerBench();
    // Puts the records on the server and the settings file in the folder;
    // false with error() when it cannot.
    bool prepare();
    QString error() const { return error_; }

    // Four desk processes (the program deskProgram) doing a mix of the
    // office's actions at once; the slowest action of all against its target.
    void measureDesks(BenchTable& table, const QString& deskProgram, int actions);

    // Whether every report gives the same figures on the server as on the
    // file the records came from (checked by prepare()), and how many lines
    // of figures were compared; the first differing line otherwise.
    bool sameReports() const { return sameReports_; }
    int reportLines() const { return reportLines_; }
    QString firstDifference() const { return firstDifference_; }

private:
    QString connection_;
    QString folder_;
    QString schema_;
    QString error_;
    bool sameReports_ = false;
    int reportLines_ = 0;
    QString firstDifference_;

    void compareReports();
};
