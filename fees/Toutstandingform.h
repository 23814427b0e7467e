// The outstanding list: every student who owes at a date, the amount and
// the oldest unpaid month, sorted by amount or by number; printed and
// exported like the reports.
#pragma once

#include "Feesstore.h"

#include <QDialog>
#include <QVector>

class QAction;
class QDateTimeEdit;
class QPainter;
class StringGrid;

class TOutstandingForm : public QDialog {
    Q_OBJECT
public:
    explicit TOutstandingForm(QWidget* owner);

    void amountActionExecute();
    void numberActionExecute();
    void printActionExecute();
    void exportActionExecute();
    void closeActionExecute();
    void fillGrid();
    void gridDrawCell(QPainter* painter, int col, int row, const QRect& rect);

    QDateTimeEdit* atDate;
    StringGrid* grid;
    QAction* amountAction;
    QAction* numberAction;
    QAction* printAction;
    QAction* exportAction;
    QAction* helpAction;
    QAction* closeAction;
    OutstandingOrder order = OutstandingOrder::ByAmount;
    // The students of the grid's data rows, beside it.
    QVector<Reference<Student>> students;
};
