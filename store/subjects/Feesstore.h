// Fees: what each student owes, the payments with their receipts, the
// statements, the outstanding list and the teachers' pay. All money here is
// whole cents (qint64); no floating point is kept for a payment or a
// balance.
//
// A charge is one attendance of a charged status: the lesson's own fee per
// hour times its own hours, formed as the reports form it (LessonAmount),
// rounded once to cents, half away from zero. Charges are read from the
// lessons each time, so a lesson whose hours or fee change changes what
// the student owes; payments stay as they were recorded. A student's
// balance at a moment is the charges of the lessons up to it less the
// payments up to it that are not voided.
#pragma once

#include "Feesmoney.h"
#include "Records.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

class velmoDatabase;
velmoDatabase& Database();

// One charged attendance of a statement.
struct ChargeLine {
    Reference<ClassTake> lesson;
    dbDateTime transDate = NeverSet;
    QString course; // code + " " + title
    qint8 status = Present;
    float hours = 0;
    float hourlyRate = 0;
    qint64 amount = 0;
};

struct PaymentRow {
    Reference<Payment> ref;
    Payment record;
};

// A student's account over a period: what was owed before it, the charges
// and payments in it, and what is owed at its end.
struct FeeStatement {
    Reference<Student> student;
    qint32 studentId = 0;
    QString studentName;
    dbDateTime from = NeverSet;
    dbDateTime till = NeverSet;
    qint64 previousBalance = 0;
    QVector<ChargeLine> charges;  // date order
    QVector<PaymentRow> payments; // date order, voided ones left out
    qint64 chargesTotal = 0;
    qint64 paymentsTotal = 0;
    qint64 balanceDue = 0;
};

// One line of a statement: a charge or a payment, in date order, with the
// balance after it.
struct StatementLine {
    enum Kind { Charge, Payment };
    dbDateTime date = NeverSet;
    Kind kind = Charge;
    int index = 0;      // into the statement's charges or payments
    qint64 balance = 0; // owed after this line
};

// The charges and payments of a statement merged in date order (a lesson
// before a payment of the same moment), each with the running balance from
// the previous balance on; the last balance is the balance due.
QVector<StatementLine> StatementLines(const FeeStatement& statement);

// What the payment form hands in.
struct PaymentEntry {
    Reference<Student> student;
    dbDateTime payDate = NeverSet;
    QString amountText;
    QString method;
    QString remark;
    // A cheque's number, or an FPS or bank transfer's reference (a default,
    // so that an entry listed up to the remark stays complete).
    QString reference = {};
};

// The result of recording a payment: a refusal (the cause, in the user's
// words) or the new payment with its receipt number.
struct RecordedPayment {
    QString refusal;
    Reference<Payment> ref;
    qint64 receiptNo = 0;
    // The student's payments as they stand now, when another desk recorded
    // or voided one since the form opened (the refusal names them).
    std::optional<QVector<PaymentRow>> current = std::nullopt;
};

// A student who owes at a date.
struct OutstandingRow {
    Reference<Student> student;
    qint32 id = 0;
    QString name;
    // The student's telephones that are filled in, and the parent's name
    // with the parent's telephone, so that the clerk can ring them.
    QString telephones;
    QString parent;
    qint64 amount = 0;
    // The first month whose charges the payments do not cover, yyyymm.
    int oldestUnpaidMonth = 0;
};

enum class OutstandingOrder { ByAmount, ByNumber };

// One lesson on a teacher's pay sheet.
struct PayLine {
    Reference<ClassTake> lesson;
    dbDateTime transDate = NeverSet;
    QString course;
    float hours = 0;
    qint32 charged = 0; // charged attendances
    qint64 fees = 0;    // their charges
    qint64 pay = 0;
};

struct PaySheet {
    Reference<Teacher> teacher;
    qint32 teacherId = 0;
    QString teacherName;
    qint8 payBasis = PayPerHour;
    qint64 payRate = 0;
    QVector<PayLine> lines; // date order
    double hours = 0;
    qint64 fees = 0;
    qint64 pay = 0;
};

// The money of one local month: what its lessons charged, the payments
// received in it and what all students owe together at its end (credits
// set against debts, as the statements' balances add up).
struct MonthMoney {
    int month = 0; // yyyymm
    qint64 charged = 0;
    qint64 received = 0;
    qint64 outstanding = 0;
};

// A student as the fees windows name them.
struct FeeStudent {
    Reference<Student> ref; // null when there is no such student
    qint32 id = 0;
    QString name;
    QString text() const { return QString::number(id) + " " + name; }
};

class FeesStore {
public:
    explicit FeesStore(velmoDatabase& db = Database());

    // The centre name every printout heads with.
    QString centreName();
    FeeStudent student(Reference<Student> ref);
    // The student with this number (the first one, should there be two).
    FeeStudent studentByNumber(qint32 id);

    ChargingRules chargingRules();
    void setChargingRules(const ChargingRules& rules);
    // How many students' balances the change from the stored charging
    // rules to `rules` would change: those with a charged lesson attended
    // in a status whose charging differs.
    int balancesChangedBy(const ChargingRules& rules);

    // The balance owed at the moment `at` (lessons and payments up to it).
    qint64 balance(Reference<Student> student, dbDateTime at);
    // The statement of one student for from..till, both inclusive.
    FeeStatement statement(Reference<Student> student, dbDateTime from, dbDateTime till);
    // The statements of every student with charges in the period or a
    // balance before it or at its end, in student number order.
    QVector<FeeStatement> statements(dbDateTime from, dbDateTime till);

    // Every payment of a student, voided ones too, in date order.
    QVector<PaymentRow> payments(Reference<Student> student);
    std::optional<Payment> payment(Reference<Payment> ref);
    // Checks and records a payment; the receipt number is the next one,
    // given out inside the same write. Given the student's payments as the
    // form showed them (`seen`), a payment another desk recorded or voided
    // for the student since is named and nothing is stored, so that a fee
    // is not taken twice without a word; the payments as they stand come
    // back, and the next save, made over them, is stored.
    RecordedPayment recordPayment(const PaymentEntry& entry,
                                  const std::optional<QVector<PaymentRow>>& seen = std::nullopt);
    // Voids a payment with its reason; empty when done, else the refusal.
    // Given the payment as the window showed it (`seen`), a change another
    // desk made since (its void above all) is named and nothing is stored.
    QString voidPayment(Reference<Payment> ref, const QString& reason,
                        const std::optional<Payment>& seen = std::nullopt);
    bool hasPayments(Reference<Student> student);

    // Month by month from the month of `from` to the month of `till`: the
    // charges of the lessons and the payments of each month, and the
    // balance of all students at its end. A month's figures equal the sums
    // of the statements of that month.
    QVector<MonthMoney> monthlyMoney(dbDateTime from, dbDateTime till);

    // Every student who owes at the moment `at`.
    QVector<OutstandingRow> outstanding(dbDateTime at, OutstandingOrder order);

    // The pay sheet of one teacher for the lessons they gave in from..till
    // (a substitute's lesson counts for the substitute).
    PaySheet paySheet(Reference<Teacher> teacher, dbDateTime from, dbDateTime till);
    // The pay sheets of every teacher who gave a lesson in the period, in
    // teacher number order.
    QVector<PaySheet> paySheets(dbDateTime from, dbDateTime till);

private:
    velmoDatabase& db_;
};

// The refusal texts, for the windows that check before they call.
namespace FeesText {
inline const QString AmountNotNumber = "金額錯誤.";
inline const QString AmountNotPositive = "金額必須大於零.";
inline const QString NoStudent = "請先選擇學生.";
inline const QString StudentGone = "這學生已被另一部電腦刪除, 付款沒有儲存.";
inline const QString NoDate = "日期錯誤.";
inline const QString NoMethod = "請選擇付款方式.";
inline const QString NoVoidReason = "請輸入作廢原因.";
inline const QString AlreadyVoided = "這收據已作廢.";
inline const QString NoPayment = "沒有這收據.";
inline const QString StudentHasPayments = "這學生有繳費記錄, 不能刪除.";
} // namespace FeesText
