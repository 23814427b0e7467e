// The detail report window: every lesson of one course, every attendance
// of one student or every lesson given by one teacher in the range of the
// summary window that opened it, with a totals row.
#pragma once

#include "Records.h"
#include "Reportsums.h"

#include <QDialog>

class QDateTimeEdit;
class QPainter;
class QPushButton;
class StringGrid;

class TDetailReportForm : public QDialog {
    Q_OBJECT
public:
    explicit TDetailReportForm(QWidget* owner);

    // Exactly one of these fills the window, after the opener has set the
    // two pickers.
    void showCourseDetail(Reference<Course> course);
    void showStudentDetail(Reference<Student> student);
    void showTeacherDetail(Reference<Teacher> teacher);

    void gridDrawCell(QPainter* painter, int col, int row, const QRect& rect);
    void printButtonClick();
    void exportButtonClick();
    void closeButtonClick();

    QDateTimeEdit* fromDate;
    QDateTimeEdit* toDate;
    QPushButton* printButton;
    QPushButton* exportButton;
    QPushButton* closeButton;
    StringGrid* grid;
    // 1 for a course, 4 for a student, 2 for a teacher.
    int lastTextColumn = 0;

private:
    ReportRange range() const;
};
