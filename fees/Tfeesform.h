// The fees window: one student's balance, charged lessons and payments for
// a period; payments recorded with their receipt printed at once, voided
// with a reason, receipts printed again; the student's statement printed
// and exported, all statements of the period, the outstanding list and
// the teachers' pay sheets. The centre's charging rules, which the
// balances follow, are shown; they are changed in the centre's details.
#pragma once

#include "Feesstore.h"

#include <QDialog>
#include <QVector>

class QAction;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class StringGrid;

class TFeesForm : public QDialog {
    Q_OBJECT
public:
    explicit TFeesForm(QWidget* owner);

    // Shows this student (the chooser and the search come here).
    void showStudent(Reference<Student> student);

    void chooseActionExecute();
    void searchButtonClick();
    void paymentActionExecute();
    void voidActionExecute();
    void exportActionExecute();
    void receiptActionExecute();
    // The selected payment's own history in the audit window.
    void historyActionExecute();
    void statementsActionExecute();
    void outstandingActionExecute();
    void teacherPayActionExecute();
    // Mails every statement of the period, each as a PDF attachment to
    // its student.
    void mailStatementsActionExecute();
    // Mails the students of the outstanding list at the period's end, each
    // with the reminder of the amount owed (欠款通知) as a PDF attachment.
    void mailRemindersActionExecute();
    void printActionExecute();
    void closeActionExecute();
    void fillGrid();
    void gridDrawCell(QPainter* painter, int col, int row, const QRect& rect);

    QLabel* studentLabel;
    QLineEdit* searchBox;
    QPushButton* searchButton;
    QDateTimeEdit* fromDate;
    QDateTimeEdit* toDate;
    // The charging rules in force, as text.
    QLabel* chargingRules;
    QLabel* balanceLabel;
    StringGrid* grid;
    StringGrid* paymentGrid;
    QAction* chooseAction;
    QAction* paymentAction;
    QAction* voidAction;
    QAction* exportAction;
    QAction* receiptAction;
    QAction* historyAction;
    QAction* statementsAction;
    QAction* outstandingAction;
    QAction* teacherPayAction;
    QAction* mailStatementsAction;
    QAction* mailRemindersAction;
    QAction* printAction;
    QAction* helpAction;
    QAction* closeAction;

    Reference<Student> studentReference;

private:
    void buildControls();
    void buildActions();
    void buildStudentBoxes();
    void buildPeriodBoxes();
    void buildGrids();
    void layOutControls();
    // What the window shows of its student, read in one go.
    struct Shown {
        FeeStudent student;
        FeeStatement statement;
        QVector<PaymentRow> payments;
        ChargingRules rules;
    };
    Shown readShown();
    void showRead(const Shown& shown);
    // Another desk changed the records: the student's statement, payments
    // and the charging rules are read again, the selected rows kept; a
    // fault waits for the next change heard, without a message.
    void followOtherDesks();
    // The payment of the selected row of the payment grid (null when none).
    Reference<Payment> selectedPayment() const;
    // The selected payment as the window shows it.
    std::optional<Payment> selectedPaymentShown() const;
    QString voidQuestion() const;
    dbDateTime from() const;
    dbDateTime till() const;
    // The rows of the payment grid, beside it, as they were read.
    QVector<PaymentRow> payments_;
    FeeStatement statement_;
};
