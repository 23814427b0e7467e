#include "Largecentrebench.h"

#include "Benchtable.h"
#include "Benchtiming.h"
#include "Datetime.h"
#include "Filedialogs.h"
#include "Floorqueries.h"
#include "Modalseam.h"
#include "Platformseams.h"
#include "Stringgrid.h"
#include "Tbackupform.h"
#include "Tclassscheduleform.h"
#include "Tcourselistform.h"
#include "Tdetailreportform.h"
#include "Tmainform.h"
#include "Treportform.h"
#include "Tstudentlistform.h"
#include "Tyesnoform.h"
#include "Velmodatabase.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>

#include <cmath>

namespace {

constexpr double SummaryRatio = 1.5;
constexpr double SummarySeconds = 0.5;
constexpr double ListSeconds = 0.2;
constexpr double StartupSeconds = 0.5;
constexpr double BackupRatio = 1.5;
constexpr double MemoryMegabytes = 250;
// Guides of the benchmark's own for what the issue leaves without a
// figure: a window that answers at once.
constexpr double DetailSeconds = 0.5;
constexpr double ExportSeconds = 1.0;
constexpr double OpeningSeconds = 0.5;
constexpr int EmptyLessons = 500;

const QString BackupDone = "備份完成.";

// Lets the window paint what it was given, as the user would see it.
void settle(QWidget* window) {
    QCoreApplication::processEvents();
    window->repaint();
}

// The data rows of a report grid: all rows but the heading and the totals.
int reportRows(const StringGrid* grid) {
    return std::max(0, grid->rowCount() - 2);
}

// Whether the report shows the floor's figures: as many rows, the same
// total amount (in its last column) to the cent.
QString compareWithFloor(const StringGrid* grid, const FloorResult& floor) {
    const int last = grid->rowCount() - 1;
    const double total = grid->cell(grid->colCount() - 1, last).toDouble();
    QStringList problems;
    if (reportRows(grid) != floor.rows)
        problems << QString("report rows %1, floor rows %2").arg(reportRows(grid)).arg(floor.rows);
    if (std::fabs(total - floor.amount) > 0.005 + 1e-12 * std::fabs(floor.amount))
        problems << QString("report amount %1, floor amount %2")
                        .arg(total, 0, 'f', 2)
                        .arg(floor.amount, 0, 'f', 2);
    return problems.isEmpty() ? QString("%1 rows, amount %2").arg(floor.rows).arg(total, 0, 'f', 2)
                              : "MISMATCH " + problems.join("; ");
}

qint64 scalarOid(const std::string& sql, const QVariantList& params = {}) {
    const qint64 value = Database().scalar(sql, params).toLongLong();
    Database().commit();
    return value;
}

} // namespace

LargeCentreBench::LargeCentreBench(int runs) : runs_(runs) {
    answerQuestions();
}

LargeCentreBench::~LargeCentreBench() {
    report_.reset();
    main_.reset();
    SetModalHandlerForTest({});
    SetOpenHandlerForTest({});
    SetClockForTest(0);
}

// Replacing a file is agreed to, every other question is answered no (the
// offer to open an export), and a message is taken note of.
void LargeCentreBench::answerQuestions() {
    SetOpenHandlerForTest([](const QString&) {});
    SetModalHandlerForTest([this](QDialog* dialog) -> int {
        auto* box = qobject_cast<TYesNoForm*>(dialog);
        const QString text = box ? box->msg->text() : dialog->windowTitle();
        messages_ << text;
        if (!box)
            return QDialog::Rejected;
        const bool question = !box->NoButton->isHidden();
        if (!question) {
            if (text != BackupDone)
                unexpected_ << text;
            return mrYes;
        }
        if (text.contains("取代"))
            return mrYes;
        if (!text.contains("開啟"))
            unexpected_ << text;
        return mrNo;
    });
}

bool LargeCentreBench::run(BenchTable& table) {
    if (!measureStartup(table))
        return false;
    findRangeAndBusiest();
    measureLists(table);
    openReportWindow();
    measureSummaries(table);
    table.add(MemoryLine{"peak memory, student report on screen", PeakResidentMegabytes(),
                         MemoryMegabytes});
    measureDetails(table);
    measureTimetable(table);
    measureExport(table);
    measureBackup(table);
    measureRemoval(table);
    table.add(MemoryLine{"peak memory, whole benchmark", PeakResidentMegabytes(), MemoryMegabytes});
    return true;
}

// From nothing to the main window on screen: the window is made and shown,
// which opens the database and runs the start-up backup check. Between
// runs the database is closed and its folder forgotten, as in a new process.
bool LargeCentreBench::measureStartup(BenchTable& table) {
    auto closeCentre = [this] {
        main_.reset();
        Database().close();
        Database().databaseFolder.clear();
    };
    auto start = [this] {
        main_ = std::make_unique<TMainForm>();
        main_->show();
        settle(main_.get());
    };
    // The first opening may bring the file's schema up to date; it is not
    // timed, only the openings of an up-to-date centre are.
    start();
    if (!Database().isOpen() || main_->startupFailed) {
        error_ =
            "the centre in " + QDir::currentPath() + " cannot be opened: " + Database().lastError();
        return false;
    }
    const Timing t = TimeRuns(runs_, start, closeCentre);
    if (!Database().isOpen() || main_->startupFailed) {
        error_ = "the centre could not be opened again: " + Database().lastError();
        return false;
    }
    table.add(BenchLine{"start-up to main window shown", t.median, -1, 0, StartupSeconds, false,
                        QString("database file %1 MB")
                            .arg(QFileInfo(Database().filePath()).size() / 1048576.0, 0, 'f', 1)});
    return true;
}

// The five years of lessons, the student and course with the most
// attendances, and the teacher with the most enrolled students in courses
// running on the first day (the timetable is taken on that day).
void LargeCentreBench::findRangeAndBusiest() {
    const qint64 first = scalarOid("SELECT MIN(transDate) FROM ClassTake");
    const qint64 last = scalarOid("SELECT MAX(transDate) FROM ClassTake");
    range_.from = ToDbDateTime(QDateTime(ToCalendarDateTime(first).date(), QTime(0, 0)));
    range_.till = ToDbDateTime(QDateTime(ToCalendarDateTime(last).date(), QTime(23, 59, 59)));
    busiestCourse_ = Reference<Course>(scalarOid(
        "SELECT ct.course FROM ClassTake AS ct JOIN Attendance AS a ON a.classTake = ct.oid "
        "GROUP BY ct.course ORDER BY COUNT(*) DESC, ct.course LIMIT 1"));
    busiestStudent_ = Reference<Student>(scalarOid(
        "SELECT student FROM Attendance GROUP BY student ORDER BY COUNT(*) DESC, student LIMIT 1"));
    timetableMoment_ = range_.from;
    busiestTeacher_ = Reference<Teacher>(scalarOid(
        "SELECT c.teacher FROM Course AS c JOIN Course_students AS cs ON cs.course = c.oid "
        "WHERE c.completeDate > ?1 GROUP BY c.teacher ORDER BY COUNT(*) DESC, c.teacher LIMIT 1",
        {timetableMoment_}));
}

// Opening each register with everything in it, until it is on screen.
void LargeCentreBench::measureLists(BenchTable& table) {
    std::unique_ptr<QDialog> window;
    int rows = 0;
    const Timing students = TimeRuns(
        runs_,
        [&] {
            auto* list = new TStudentListForm(main_.get());
            window.reset(list);
            list->show();
            settle(list);
            rows = list->grid->rowCount() - 1;
        },
        [&] { window.reset(); });
    table.add(BenchLine{"student list, all students", students.median, -1, 0, ListSeconds, false,
                        QString("%1 rows").arg(rows)});

    const Timing courses = TimeRuns(
        runs_,
        [&] {
            auto* list = new TCourseListForm(main_.get());
            window.reset(list);
            list->notComplete->setChecked(false);
            list->fillGrid();
            list->show();
            settle(list);
            rows = list->grid->rowCount() - 1;
        },
        [&] { window.reset(); });
    window.reset();
    table.add(BenchLine{"course list, all courses", courses.median, -1, 0, ListSeconds, false,
                        QString("%1 rows").arg(rows)});
}

void LargeCentreBench::openReportWindow() {
    report_ = std::make_unique<TReportForm>(main_.get());
    report_->fromDate->setDateTime(ToCalendarDateTime(range_.from));
    report_->toDate->setDateTime(ToCalendarDateTime(range_.till));
    report_->show();
    settle(report_.get());
}

// Each summary through its handler (query, grid, sort) until painted,
// beside its bare SQL statement. The student report runs last, so that it
// is on screen when the memory is read.
void LargeCentreBench::measureSummaries(BenchTable& table) {
    velmoDatabase& db = Database();
    struct Summary {
        QString name;
        void (TReportForm::*handler)();
        FloorResult (*floor)(velmoDatabase&, ReportRange);
    };
    const Summary summaries[] = {
        {"course report, five years", &TReportForm::courseActionExecute, CourseSumFloor},
        {"teacher report, five years", &TReportForm::teacherActionExecute, TeacherSumFloor},
        {"student report, five years", &TReportForm::studentActionExecute, StudentSumFloor},
    };
    for (const Summary& s : summaries) {
        FloorResult floor;
        const Timing floorTime = TimeRuns(
            runs_, [&] { floor = s.floor(db, range_); }, [&] { db.commit(); });
        const Timing reportTime = TimeRuns(
            runs_,
            [&] {
                (report_.get()->*s.handler)();
                settle(report_.get());
            },
            [&] { db.commit(); });
        table.add(BenchLine{s.name, reportTime.median, floorTime.median, SummaryRatio,
                            SummarySeconds, false, compareWithFloor(report_->grid, floor)});
    }
}

// The drill-down of the busiest course and student: a detail window filled
// by its show operation until painted.
void LargeCentreBench::measureDetails(BenchTable& table) {
    velmoDatabase& db = Database();
    std::unique_ptr<TDetailReportForm> detail;
    auto newDetail = [&] {
        db.commit();
        detail = std::make_unique<TDetailReportForm>(report_.get());
        detail->fromDate->setDateTime(report_->fromDate->dateTime());
        detail->toDate->setDateTime(report_->toDate->dateTime());
    };
    FloorResult floor;
    Timing floorTime = TimeRuns(
        runs_, [&] { floor = CourseDetailFloor(db, range_, busiestCourse_); },
        [&] { db.commit(); });
    Timing time = TimeRuns(
        runs_,
        [&] {
            detail->showCourseDetail(busiestCourse_);
            detail->show();
            settle(detail.get());
        },
        newDetail);
    table.add(BenchLine{
        "course detail, busiest course", time.median, floorTime.median, 0, DetailSeconds, true,
        QString("%1 rows (floor %2)").arg(reportRows(detail->grid)).arg(floor.rows)});

    floorTime = TimeRuns(
        runs_, [&] { floor = StudentDetailFloor(db, range_, busiestStudent_); },
        [&] { db.commit(); });
    time = TimeRuns(
        runs_,
        [&] {
            detail->showStudentDetail(busiestStudent_);
            detail->show();
            settle(detail.get());
        },
        newDetail);
    table.add(BenchLine{
        "student detail, busiest student", time.median, floorTime.median, 0, DetailSeconds, true,
        QString("%1 rows (floor %2)").arg(reportRows(detail->grid)).arg(floor.rows)});
    detail.reset();
    db.commit();
}

// The timetable of the teacher with the most students, taken on the first
// day of the five years, when all of the teacher's courses are running.
void LargeCentreBench::measureTimetable(BenchTable& table) {
    velmoDatabase& db = Database();
    SetClockForTest(timetableMoment_);
    TClassScheduleForm form(main_.get());
    form.show();
    settle(&form);
    FloorResult floor;
    const Timing floorTime = TimeRuns(
        runs_, [&] { floor = TimetableFloor(db, busiestTeacher_, timetableMoment_); },
        [&] { db.commit(); });
    const Timing time = TimeRuns(runs_, [&] {
        form.teacherReference = busiestTeacher_;
        form.classButtonClick();
        settle(&form);
    });
    SetClockForTest(0);
    table.add(BenchLine{
        "teacher timetable, busiest teacher", time.median, floorTime.median, 0, DetailSeconds, true,
        QString("%1 grid rows for %2 enrolments").arg(form.grid->rowCount()).arg(floor.rows)});
}

// The student list with every student exported to a spreadsheet file; the
// offer to open it is declined.
void LargeCentreBench::measureExport(BenchTable& table) {
    TStudentListForm list(main_.get());
    list.show();
    settle(&list);
    QDir().mkpath("export");
    const QString asked = QDir::current().absoluteFilePath("export/students.xls");
    const QString written = asked + "x";
    const Timing time = TimeRuns(
        runs_, [&] { list.exportActionExecute(); },
        [&] {
            QFile::remove(written);
            QueueFileAnswerForTest(asked);
        });
    table.add(BenchLine{"student list export to .xlsx", time.median, -1, 0, ExportSeconds, true,
                        QString("%1 students, file %2 KB")
                            .arg(list.grid->rowCount() - 1)
                            .arg(QFileInfo(written).size() / 1024)});
}

// The manual backup through the backup window (snapshot of the database,
// zip archive at the fastest level, renamed into place) beside zip -1 of
// the same database file.
void LargeCentreBench::measureBackup(BenchTable& table) {
    QDir().mkpath("backup");
    const QString archive = QDir::current().absoluteFilePath("backup/Tavelin.vbf");
    const QString zipped = QDir::current().absoluteFilePath("backup/zip1.zip");
    const QString database = Database().filePath();
    int zipStatus = 0;
    const Timing zipTime = TimeRuns(
        runs_,
        [&] {
            zipStatus = QProcess::execute("zip", {"-1", "-q", "-j", zipped, database});
        },
        [&] { QFile::remove(zipped); });

    TBackupForm form(main_.get());
    const Timing time = TimeRuns(
        runs_,
        [&] {
            messages_.clear();
            form.backupClick();
        },
        [&] {
            QFile::remove(archive);
            QueueFileAnswerForTest(archive);
        });
    const bool done = messages_.contains(BackupDone);
    table.add(BenchLine{
        "manual backup (vs zip -1)", time.median, zipStatus == 0 ? zipTime.median : -1, BackupRatio,
        0, false,
        QString("%1archive %2 MB, zip -1 %3 MB")
            .arg(done ? "" : "BACKUP FAILED: " + form.lastError + "; ")
            .arg(QFileInfo(archive).size() / 1048576.0, 0, 'f', 1)
            .arg(zipStatus == 0 ? QFileInfo(zipped).size() / 1048576.0 : 0.0, 0, 'f', 1)});
}

// Lessons without attendance, as a lesson window leaves them when no
// student is added, on the busiest course.
void LargeCentreBench::addEmptyLessons(int count) {
    velmoDatabase& db = Database();
    const qint64 teacher =
        db.scalar("SELECT teacher FROM Course WHERE oid = ?", {busiestCourse_.oid}).toLongLong();
    SQLite::Statement insert =
        db.query("INSERT INTO ClassTake(transDate, course, teacher, hourlyRate, hours) "
                 "VALUES(?, ?, ?, 150, 1.5)");
    for (int i = 0; i < count; ++i) {
        insert.bind(1, static_cast<int64_t>(range_.from + i * 3600));
        insert.bind(2, static_cast<int64_t>(busiestCourse_.oid));
        insert.bind(3, static_cast<int64_t>(teacher));
        insert.exec();
        insert.reset();
    }
    db.commit();
}

// Opening the report window removes the lessons without attendance; here
// there are EmptyLessons of them at every opening.
void LargeCentreBench::measureRemoval(BenchTable& table) {
    report_.reset();
    velmoDatabase& db = Database();
    int removed = 0;
    const Timing floorTime = TimeRuns(
        runs_, [&] { removed = RemovalFloor(db); }, [&] { addEmptyLessons(EmptyLessons); });
    std::unique_ptr<TReportForm> window;
    const Timing time = TimeRuns(
        runs_, [&] { window = std::make_unique<TReportForm>(main_.get()); },
        [&] {
            window.reset();
            addEmptyLessons(EmptyLessons);
        });
    const qint64 left = scalarOid("SELECT COUNT(*) FROM ClassTake AS ct WHERE NOT EXISTS "
                                  "(SELECT 1 FROM Attendance AS a WHERE a.classTake = ct.oid)");
    window.reset();
    table.add(BenchLine{"report opening, removal of empty lessons", time.median, floorTime.median,
                        0, OpeningSeconds, true,
                        QString("%1 empty lessons at each opening (floor removed %2, %3 left)")
                            .arg(EmptyLessons)
                            .arg(removed)
                            .arg(left)});
}
