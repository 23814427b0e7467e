// The import benchmark: a 3,000-student .xlsx and a 600-course .xlsx (with
// their teachers, times, dates and 15 students each) read, checked and
// written into an empty database. Each import must take under a second.
// Prints one row a file; exits 1 when a row is over its limit.
#include "Importstore.h"
#include "Velmodatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <functional>

namespace {

constexpr double LimitSeconds = 1.0;

// Writes one data row; dates take the date format given.
using CellWriter = std::function<void(lxw_worksheet*, int row, lxw_format* date)>;

void writeWorkbook(const QString& path, const QStringList& headings, int rows,
                   const CellWriter& writeRow) {
    lxw_workbook* book = workbook_new(path.toLocal8Bit().constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    for (int c = 0; c < headings.size(); ++c)
        worksheet_write_string(sheet, 0, c, headings[c].toUtf8().constData(), nullptr);
    for (int r = 1; r <= rows; ++r)
        writeRow(sheet, r, date);
    workbook_close(book);
}

void text(lxw_worksheet* sheet, int row, int col, const QString& value) {
    worksheet_write_string(sheet, row, col, value.toUtf8().constData(), nullptr);
}

// Reads, maps, checks and writes one file; the seconds it took, or -1.
double importFile(ImportKind kind, const QString& path, int expected) {
    QElapsedTimer timer;
    timer.start();
    SheetRows rows;
    const QString reason = ReadSheetFile(path, TextEncoding::Detect, rows);
    const ImportSheet sheet = SplitHeadings(rows, kind);
    ImportStore store;
    const QVector<ImportRow> checked = store.check(kind, sheet, MatchColumns(kind, sheet));
    const ImportResult result = store.importRows(kind, checked);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!reason.isEmpty() || result.imported != expected) {
        std::fprintf(stderr, "%s: %s %s (%d of %d imported)\n", qPrintable(path),
                     qPrintable(reason), qPrintable(result.refusal), result.imported, expected);
        return -1;
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    if (!Database().open("Tavelin")) {
        std::fprintf(stderr, "%s\n", qPrintable(Database().lastError()));
        return 2;
    }
    const int students = 3000, teachers = 150, courses = 600, perCourse = 15;
    writeWorkbook(dir.filePath("teachers.xlsx"), {"編號", "名稱", "電話一", "電郵"}, teachers,
                  [](lxw_worksheet* s, int r, lxw_format*) {
                      worksheet_write_number(s, r, 0, r, nullptr);
                      text(s, r, 1, QString("老師%1").arg(r));
                      text(s, r, 2, QString("2%1").arg(r, 7, 10, QChar('0')));
                      text(s, r, 3, QString("t%1@example.com").arg(r));
                  });
    writeWorkbook(dir.filePath("students.xlsx"),
                  {"編號", "名稱", "電話一", "電郵", "地址", "學校名稱", "家長名稱", "家長電話"},
                  students, [](lxw_worksheet* s, int r, lxw_format*) {
                      worksheet_write_number(s, r, 0, r, nullptr);
                      text(s, r, 1, QString("學生%1").arg(r));
                      text(s, r, 2, QString("9%1").arg(r, 7, 10, QChar('0')));
                      text(s, r, 3, QString("s%1@example.com").arg(r));
                      text(s, r, 4, QString("九龍旺角彌敦道 %1 號").arg(r));
                      text(s, r, 5, "明德中學");
                      text(s, r, 6, QString("家長%1").arg(r));
                      text(s, r, 7, QString("6%1").arg(r, 7, 10, QChar('0')));
                  });
    lxw_datetime start{2026, 9, 1, 0, 0, 0}, end{2027, 6, 30, 0, 0, 0};
    writeWorkbook(dir.filePath("courses.xlsx"),
                  {"編號", "名稱", "教師編號", "上課時間", "小時", "費用/小時", "開始日期",
                   "完結日期", "學生編號"},
                  courses, [&](lxw_worksheet* s, int r, lxw_format* date) {
                      text(s, r, 0, QString("C%1").arg(r, 4, 10, QChar('0')));
                      text(s, r, 1, QString("課程%1").arg(r));
                      worksheet_write_number(s, r, 2, 1 + r % teachers, nullptr);
                      text(s, r, 3, QString("%1:30").arg(9 + r % 10));
                      worksheet_write_number(s, r, 4, 1.5, nullptr);
                      worksheet_write_number(s, r, 5, 120 + r % 8 * 20, nullptr);
                      worksheet_write_datetime(s, r, 6, &start, date);
                      worksheet_write_datetime(s, r, 7, &end, date);
                      QStringList enrolled;
                      for (int k = 0; k < perCourse; ++k)
                          enrolled << QString::number(1 + (r * 37 + k * 199) % students);
                      text(s, r, 8, enrolled.join(' '));
                  });
    struct Row {
        const char* what;
        ImportKind kind;
        QString file;
        int count;
    };
    const Row rows[] = {{"teachers", ImportKind::Teachers, "teachers.xlsx", teachers},
                        {"students", ImportKind::Students, "students.xlsx", students},
                        {"courses", ImportKind::Courses, "courses.xlsx", courses}};
    bool over = false;
    std::printf("%-10s %8s %10s %8s\n", "import", "rows", "seconds", "limit");
    for (const Row& row : rows) {
        const double seconds = importFile(row.kind, dir.filePath(row.file), row.count);
        const bool timed = row.kind != ImportKind::Teachers;
        over = over || seconds < 0 || (timed && seconds >= LimitSeconds);
        std::printf("%-10s %8d %10.3f %8s\n", row.what, row.count, seconds, timed ? "< 1 s" : "-");
    }
    Database().close();
    return over ? 1 : 0;
}
