// The summary report window: for a range of lesson dates, the lessons,
// hours and fees per course, per student or per teacher, with a totals row;
// a double-click on a row opens the detail behind it. Opening the window
// deletes the lessons that have no attendance record.
#pragma once

#include "Records.h"
#include "Reportgrid.h"
#include "Reportsums.h"

#include <QDialog>

class QAction;
class QDateTimeEdit;
class QLabel;
class QPainter;
class QPushButton;
class StringGrid;

class TReportForm : public QDialog {
    Q_OBJECT
public:
    explicit TReportForm(QWidget* owner);

    void courseActionExecute();
    void studentActionExecute();
    void teacherActionExecute();
    void gridDblClick(int col, int row);
    void gridDrawCell(QPainter* painter, int col, int row, const QRect& rect);
    void printButtonClick();
    void exportButtonClick();
    void closeActionExecute();

    QDateTimeEdit* fromDate;
    QDateTimeEdit* toDate;
    QPushButton* printButton;
    QPushButton* exportButton;
    QPushButton* closeButton;
    QPushButton* insertButton;
    QPushButton* updateButton;
    QPushButton* deleteButton;
    QLabel* hint;
    StringGrid* grid;
    QAction* courseAction;
    QAction* studentAction;
    QAction* teacherAction;
    QAction* closeAction;

    // 0 before any report, 1 course, 2 student, 3 teacher report.
    int reportKind = 0;
    int lastTextColumn = 2;
    // The course, student or teacher of every grid row (0 for the heading
    // and the totals), kept beside the grid as its rows are sorted.
    QVector<qint64> rowObjects;

private:
    void fillGrid(const QStringList& headings, const QVector<int>& widths, const ReportRows& rows,
                  const QVector<qint64>& oids, bool numeric);
    ReportRange range() const;
    void showReport(int kind, const QString& caption, const QString& drillHint);
    void buildControls();
};
