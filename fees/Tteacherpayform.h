// The teachers' pay: for a period, a summary of every teacher who gave a
// lesson (a substitute's lesson counts for the substitute), or the pay
// sheet of one teacher lesson by lesson; printed and exported.
#pragma once

#include "Feesstore.h"

#include <QDialog>
#include <QVector>

class QAction;
class QDateTimeEdit;
class QPainter;
class StringGrid;

class TTeacherPayForm : public QDialog {
    Q_OBJECT
public:
    explicit TTeacherPayForm(QWidget* owner);

    void summaryActionExecute();
    void sheetActionExecute();
    // The pay sheet of this teacher.
    void showSheet(Reference<Teacher> teacher);
    void gridDblClick(int row);
    void printActionExecute();
    void exportActionExecute();
    void closeActionExecute();
    void gridDrawCell(QPainter* painter, int col, int row, const QRect& rect);

    QDateTimeEdit* fromDate;
    QDateTimeEdit* toDate;
    StringGrid* grid;
    QAction* summaryAction;
    QAction* sheetAction;
    QAction* printAction;
    QAction* exportAction;
    QAction* helpAction;
    QAction* closeAction;
    // The teachers of the summary's data rows, beside the grid.
    QVector<Reference<Teacher>> teachers;
    int lastTextColumn = 2;

private:
    dbDateTime from() const;
    dbDateTime till() const;
};
