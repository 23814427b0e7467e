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
#include "Tteacherlistform.h"
#include "Tyesnoform.h"
#include "Velmodatabase.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cmath>
#include <functional>

namespace {

constexpr double SummaryRatio = 1.5;
constexpr double BackupRatio = 1.5;
constexpr int EmptyLessons = 500;

// The time targets at a centre of a given size: at the large centre the
// start-up (with the day's backup due and without), the lists and the
// summaries; at four times its size every report and list; at sixteen
// times the memory. Guides of the benchmark's own, for what has no figure
// of its own: a window that answers at once.
struct Targets {
    double launchDue = 0;
    double launch = 0;
    double list = 0;
    double summary = 0;
    double detail = 0;
    double exportFile = 0;
    double opening = 0;
    double memory = 0;
};

Targets targetsAt(int scale) {
    Targets t;
    if (scale == 1) {
        t.launchDue = 0.6;
        t.launch = 0.5;
        t.list = 0.2;
        t.summary = 0.5;
        t.detail = 0.5;
        t.exportFile = 1.0;
        t.opening = 0.5;
    } else if (scale <= 4) {
        t.list = t.summary = t.detail = 0.5;
    }
    if (scale <= 16)
        t.memory = 250;
    return t;
}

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

LargeCentreBench::LargeCentreBench(int runs, int scale, const QString& launcher)
    : runs_(runs), scale_(scale), launcher_(launcher) {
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
    if (!measureLaunches(table) || !measureStartup(table))
        return false;
    findRangeAndBusiest();
    measureLists(table);
    openReportWindow();
    measureSummaries(table);
    table.add(MemoryLine{"peak memory, student report on screen", PeakResidentMegabytes(),
                         targetsAt(scale_).memory});
    measureDetails(table);
    measureTimetable(table);
    measureExport(table);
    measureBackup(table);
    measureRemoval(table);
    table.add(MemoryLine{"peak memory, whole benchmark", PeakResidentMegabytes(),
                         targetsAt(scale_).memory});
    return true;
}

namespace {

struct Launch {
    double seconds = -1; // until the main window was shown
    double cpu = 0;      // processor seconds of the launched program until then
    QString failure;
};

// Starts the launcher in the current folder and waits for its line
// "shown <processor seconds>", then for its end.
Launch launchOnce(const QString& launcher) {
    QProcess process;
    process.setWorkingDirectory(QDir::currentPath());
    QElapsedTimer clock;
    clock.start();
    process.start(launcher, {"--launch"});
    QByteArray output;
    while (!output.contains('\n') && process.waitForReadyRead(120 * 1000))
        output += process.readAllStandardOutput();
    Launch out;
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    process.waitForFinished(120 * 1000);
    output += process.readAllStandardOutput();
    const QList<QByteArray> words = output.split('\n').value(0).split(' ');
    if (words.value(0) == "shown" && words.size() == 2) {
        out.seconds = seconds;
        out.cpu = words[1].toDouble();
    } else {
        out.failure = QString::fromUtf8(output + process.readAllStandardError()).trimmed();
    }
    return out;
}

} // namespace

// The daily backup of the centre becomes due: its last one was yesterday.
// Written through a connection of its own to the records of the folder (the
// file, which no program holds open meanwhile, or the server).
void LargeCentreBench::makeBackupDue() {
    velmoDatabase records;
    records.databaseFolder = QDir::currentPath();
    if (!records.open("Tavelin"))
        throw std::runtime_error(records.lastError().toStdString());
    const qint64 yesterday = ToDbDateTime(QDateTime::currentDateTime().addDays(-1));
    if (records.execute("UPDATE BackupRecord SET everyday = 1, lastBackupDate = ?", {yesterday}) ==
        0)
        records.execute("INSERT INTO BackupRecord(everyday, lastBackupDate) VALUES(1, ?)",
                        {yesterday});
    records.commit();
}

// From launching the program to its main window on screen, in a process of
// its own as the user starts it: the first start of the day, which opens
// the database and writes the day's backup, and a later start of the same
// day. The two alternate run by run. The first launch, not timed, brings
// the file up to date.
bool LargeCentreBench::measureLaunches(BenchTable& table) {
    Launch first = launchOnce(launcher_);
    if (first.seconds < 0) {
        error_ = "the program could not be started on the centre: " + first.failure;
        return false;
    }
    TimingSamples due, again;
    for (int i = 0; i < runs_; ++i) {
        try {
            makeBackupDue();
        } catch (const std::exception& e) {
            error_ = QString("cannot make the backup due: ") + e.what();
            return false;
        }
        for (TimingSamples* samples : {&due, &again}) {
            const Launch l = launchOnce(launcher_);
            if (l.seconds < 0) {
                error_ = "the program could not be started on the centre: " + l.failure;
                return false;
            }
            samples->add(l.seconds, l.cpu);
        }
    }
    const Targets targets = targetsAt(scale_);
    const Timing d = due.timing();
    const Timing a = again.timing();
    const QDir backups(QDir::currentPath(), "*.vbf");
    table.add(BenchLine{"first start of the day, backup due", d.median, d.cpu, -1, -1, 0,
                        targets.launchDue, false,
                        QString("database file %1 MB, %2 backup files")
                            .arg(QFileInfo("Tavelin.vel").size() / 1048576.0, 0, 'f', 1)
                            .arg(backups.count())});
    table.add(
        BenchLine{"later start of the day", a.median, a.cpu, -1, -1, 0, targets.launch, false, {}});
    return true;
}

// The main window in this process, for the measurements after it: the
// window is made and shown, which opens the database and runs the
// start-up backup check (not due any more today).
bool LargeCentreBench::measureStartup(BenchTable&) {
    main_ = std::make_unique<TMainForm>();
    main_->show();
    settle(main_.get());
    if (!Database().isOpen() || main_->startupFailed) {
        error_ =
            "the centre in " + QDir::currentPath() + " cannot be opened: " + Database().lastError();
        return false;
    }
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

// One keystroke in a register's find box: the fourth digit of a telephone
// after the first three, the list narrowing as the clerk types.
void LargeCentreBench::measureSearchKeystroke(BenchTable& table, TPersonListForm& list,
                                              const char* register_, const QString& label) {
    const QString telephone = Database()
                                  .scalar(std::string("SELECT tel1 FROM ") + register_ +
                                          " WHERE length(tel1) >= 4 ORDER BY id LIMIT 1")
                                  .toString()
                                  .remove(' ');
    Database().commit();
    list.show();
    settle(&list);
    int rows = 0;
    const Timing keystroke = TimeRuns(
        runs_,
        [&] {
            list.chineseName->insert(telephone.mid(3, 1));
            settle(&list);
            rows = list.grid->rowCount() - 1;
        },
        [&] {
            list.chineseName->setText(telephone.left(3));
            settle(&list);
        });
    table.add(BenchLine{label, keystroke.median, keystroke.cpu, -1, -1, 0, 0.2, false,
                        QString("%1 rows").arg(rows)});
}

// Opening each register with everything in it, until it is on screen.
void LargeCentreBench::measureLists(BenchTable& table) {
    const Targets targets = targetsAt(scale_);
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
    table.add(BenchLine{"student list, all students", students.median, students.cpu, -1, -1, 0,
                        targets.list, false, QString("%1 rows").arg(rows)});

    {
        TStudentListForm students(main_.get());
        measureSearchKeystroke(table, students, "Student", "student search, one keystroke");
    }
    {
        TTeacherListForm teachers(main_.get());
        measureSearchKeystroke(table, teachers, "Teacher", "teacher search, one keystroke");
    }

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
    table.add(BenchLine{"course list, all courses", courses.median, courses.cpu, -1, -1, 0,
                        targets.list, false, QString("%1 rows").arg(rows)});
}

void LargeCentreBench::openReportWindow() {
    report_ = std::make_unique<TReportForm>(main_.get());
    report_->fromDate->setDateTime(ToCalendarDateTime(range_.from));
    report_->toDate->setDateTime(ToCalendarDateTime(range_.till));
    report_->show();
    settle(report_.get());
}

// Each summary through its handler (query, grid, sort) until painted,
// beside the cheapest of the bare SQL statements computing its figures.
// Run by run every floor statement and then the report take their turn,
// so that a busier moment of the machine falls on all of them alike. The
// student report runs last, so that it is on screen when the memory is read.
void LargeCentreBench::measureSummaries(BenchTable& table) {
    velmoDatabase& db = Database();
    struct Summary {
        QString name;
        void (TReportForm::*handler)();
        SummaryKind kind;
    };
    const Summary summaries[] = {
        {"course report, five years", &TReportForm::courseActionExecute, SummaryKind::Course},
        {"teacher report, five years", &TReportForm::teacherActionExecute, SummaryKind::Teacher},
        {"student report, five years", &TReportForm::studentActionExecute, SummaryKind::Student},
    };
    for (const Summary& s : summaries) {
        const QVector<FloorShape> shapes = SummaryFloorShapes(s.kind);
        QVector<TimingSamples> floorSamples(shapes.size());
        QVector<FloorResult> floors(shapes.size());
        TimingSamples reportSamples;
        for (int run = 0; run < runs_; ++run) {
            for (int i = 0; i < shapes.size(); ++i) {
                db.commit();
                TimeOnce(floorSamples[i], [&] { floors[i] = shapes[i].run(db, range_); });
            }
            db.commit();
            TimeOnce(reportSamples, [&] {
                (report_.get()->*s.handler)();
                settle(report_.get());
            });
        }
        int cheapest = 0;
        for (int i = 1; i < shapes.size(); ++i)
            if (floorSamples[i].timing().cpu < floorSamples[cheapest].timing().cpu)
                cheapest = i;
        const Timing floor = floorSamples[cheapest].timing();
        const Timing report = reportSamples.timing();
        QString note =
            compareWithFloor(report_->grid, floors[cheapest]) + "; floor: " + shapes[cheapest].name;
        // Every floor counts in its own way (the count the lessons keep,
        // or the attendances themselves): the report must show the
        // figures of each.
        for (int i = 0; i < shapes.size(); ++i) {
            if (i == cheapest)
                continue;
            const QString figures = compareWithFloor(report_->grid, floors[i]);
            note += QString(", %1 %2 ms")
                        .arg(shapes[i].name)
                        .arg(floorSamples[i].timing().cpu * 1000.0, 0, 'f', 1);
            if (figures.startsWith("MISMATCH"))
                note += " " + figures;
        }
        BenchLine line{s.name,
                       report.median,
                       report.cpu,
                       floor.median,
                       floor.cpu,
                       SummaryRatio,
                       targetsAt(scale_).summary,
                       false,
                       note};
        line.report = true;
        // A server's work is done in its own processes: compare wall times.
        line.ratioOnWall = db.onServer();
        table.add(line);
    }
}

// The drill-down of the busiest course and student: a detail window filled
// by its show operation until painted, alternating with its floor.
void LargeCentreBench::measureDetails(BenchTable& table) {
    velmoDatabase& db = Database();
    std::unique_ptr<TDetailReportForm> detail;
    auto newDetail = [&] {
        db.commit();
        detail = std::make_unique<TDetailReportForm>(report_.get());
        detail->fromDate->setDateTime(report_->fromDate->dateTime());
        detail->toDate->setDateTime(report_->toDate->dateTime());
    };
    struct Detail {
        QString name;
        std::function<FloorResult()> floor;
        std::function<void()> show;
    };
    const Detail details[] = {
        {"course detail, busiest course",
         [&] { return CourseDetailFloor(db, range_, busiestCourse_); },
         [&] { detail->showCourseDetail(busiestCourse_); }},
        {"student detail, busiest student",
         [&] { return StudentDetailFloor(db, range_, busiestStudent_); },
         [&] { detail->showStudentDetail(busiestStudent_); }},
    };
    for (const Detail& d : details) {
        FloorResult floor;
        TimingSamples floorSamples, samples;
        for (int run = 0; run < runs_; ++run) {
            db.commit();
            TimeOnce(floorSamples, [&] { floor = d.floor(); });
            newDetail();
            TimeOnce(samples, [&] {
                d.show();
                detail->show();
                settle(detail.get());
            });
        }
        const Timing f = floorSamples.timing();
        const Timing t = samples.timing();
        BenchLine line{d.name,
                       t.median,
                       t.cpu,
                       f.median,
                       f.cpu,
                       0,
                       targetsAt(scale_).detail,
                       true,
                       QString("%1 rows (floor %2)").arg(reportRows(detail->grid)).arg(floor.rows)};
        line.report = true;
        table.add(line);
    }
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
    TimingSamples floorSamples, samples;
    for (int run = 0; run < runs_; ++run) {
        db.commit();
        TimeOnce(floorSamples,
                 [&] { floor = TimetableFloor(db, busiestTeacher_, timetableMoment_); });
        TimeOnce(samples, [&] {
            form.teacherReference = busiestTeacher_;
            form.classButtonClick();
            settle(&form);
        });
    }
    SetClockForTest(0);
    const Timing f = floorSamples.timing();
    const Timing t = samples.timing();
    table.add(BenchLine{
        "teacher timetable, busiest teacher", t.median, t.cpu, f.median, f.cpu, 0,
        targetsAt(scale_).detail, true,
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
    table.add(BenchLine{"student list export to .xlsx", time.median, time.cpu, -1, -1, 0,
                        targetsAt(scale_).exportFile, true,
                        QString("%1 students, file %2 KB")
                            .arg(list.grid->rowCount() - 1)
                            .arg(QFileInfo(written).size() / 1024)});
}

// The manual backup through the backup window (the database file archived
// under the write lock, deflated on every core, renamed into place) beside
// zip -1 of the same database file, run by run in turn.
void LargeCentreBench::measureBackup(BenchTable& table) {
    QDir().mkpath("backup");
    const QString archive = QDir::current().absoluteFilePath("backup/Tavelin.vbf");
    const QString zipped = QDir::current().absoluteFilePath("backup/zip1.zip");
    // On a server the yardstick is the same records in the file they came from.
    const QString database = Database().onServer() ? QDir::current().absoluteFilePath("Tavelin.vel")
                                                   : Database().filePath();
    int zipStatus = 0;
    TBackupForm form(main_.get());
    TimingSamples zipSamples, samples;
    for (int run = 0; run < runs_; ++run) {
        QFile::remove(zipped);
        TimeOnce(zipSamples, [&] {
            zipStatus = QProcess::execute("zip", {"-1", "-q", "-j", zipped, database});
        });
        QFile::remove(archive);
        QueueFileAnswerForTest(archive);
        TimeOnce(samples, [&] {
            messages_.clear();
            form.backupClick();
        });
    }
    const Timing zipTime = zipSamples.timing();
    const Timing time = samples.timing();
    const bool done = messages_.contains(BackupDone);
    BenchLine line{
        "manual backup (vs zip -1)",
        time.median,
        time.cpu,
        zipStatus == 0 ? zipTime.median : -1,
        -1,
        BackupRatio,
        0,
        false,
        QString("%1archive %2 MB, zip -1 %3 MB")
            .arg(done ? "" : "BACKUP FAILED: " + form.lastError + "; ")
            .arg(QFileInfo(archive).size() / 1048576.0, 0, 'f', 1)
            .arg(zipStatus == 0 ? QFileInfo(zipped).size() / 1048576.0 : 0.0, 0, 'f', 1)};
    line.ratioOnWall = true;
    table.add(line);
}

// Lessons without attendance, as a lesson window leaves them when no
// student is added, on the busiest course.
void LargeCentreBench::addEmptyLessons(int count) {
    velmoDatabase& db = Database();
    const qint64 teacher =
        db.scalar("SELECT teacher FROM Course WHERE oid = ?", {busiestCourse_.oid}).toLongLong();
    velmoStatement insert =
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
    table.add(BenchLine{"report opening, removal of empty lessons", time.median, time.cpu,
                        floorTime.median, floorTime.cpu, 0, targetsAt(scale_).opening, true,
                        QString("%1 empty lessons at each opening (floor removed %2, %3 left)")
                            .arg(EmptyLessons)
                            .arg(removed)
                            .arg(left)});
}
