// The measurements on a large centre: start-up, the lists, the summary and
// detail reports, the timetable, the export, the manual backup and the
// removal of empty lessons, each driven through the windows' own handlers
// on the database in the current folder, with the floor beside it.
// Questions are answered through the modal and file-dialog seams.
#pragma once

#include "Records.h"
#include "Reportsums.h"

#include <QStringList>
#include <memory>

class BenchTable;
class TMainForm;
class TPersonListForm;
class TReportForm;

class LargeCentreBench {
public:
    // runs of each operation on a centre scale times the large one; the
    // start-up is measured by launching launcher, which shows the main
    // window as velmo does and reports it (velmo-bench --launch).
    LargeCentreBench(int runs, int scale, const QString& launcher);
    ~LargeCentreBench();

    // Fills the table; false (with the reason in error()) when the centre
    // cannot be opened.
    bool run(BenchTable& table);
    QString error() const { return error_; }
    // Messages the windows showed that the benchmark did not expect.
    QStringList unexpectedMessages() const { return unexpected_; }

private:
    void answerQuestions();
    bool measureStartup(BenchTable& table);
    bool measureLaunches(BenchTable& table);
    void makeBackupDue();
    void findRangeAndBusiest();
    void measureLists(BenchTable& table);
    void measureSearchKeystroke(BenchTable& table, TPersonListForm& list, const char* register_,
                                const QString& label);
    void openReportWindow();
    void measureSummaries(BenchTable& table);
    void measureDetails(BenchTable& table);
    void measureTimetable(BenchTable& table);
    void measureExport(BenchTable& table);
    void measureBackup(BenchTable& table);
    void measureRemoval(BenchTable& table);
    void addEmptyLessons(int count);

    int runs_;
    int scale_;
    QString launcher_;
    QString error_;
    QStringList messages_;
    QStringList unexpected_;
    std::unique_ptr<TMainForm> main_;
    std::unique_ptr<TReportForm> report_;
    ReportRange range_;
    Reference<Course> busiestCourse_;
    Reference<Student> busiestStudent_;
    Reference<Teacher> busiestTeacher_;
    dbDateTime timetableMoment_ = 0;
};
