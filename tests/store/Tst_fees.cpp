// Fees arithmetic: charges of the charged statuses rounded once a line,
// balances carried across months, payments and their receipt numbers,
// voids, the outstanding list and the teachers' pay.
#include "Reportfixture.h"
#include "Storetestsupport.h"

#include "Feesstore.h"
#include "Peoplestore.h"
#include "Writetransaction.h"

#include <QTest>
#include <algorithm>
#include <mutex>
#include <thread>

namespace {

PaymentEntry entry(Reference<Student> student, dbDateTime when, const QString& amount,
                   const QString& method = "現金") {
    PaymentEntry e;
    e.student = student;
    e.payDate = when;
    e.amountText = amount;
    e.method = method;
    return e;
}

qint64 pay(Reference<Student> student, dbDateTime when, const QString& amount) {
    const RecordedPayment r = FeesStore().recordPayment(entry(student, when, amount));
    if (!r.refusal.isEmpty())
        qFatal("payment refused: %s", qPrintable(r.refusal));
    return r.receiptNo;
}

void setRules(bool absent, bool leave) {
    ChargingRules rules;
    rules.chargeAbsent = absent;
    rules.chargeLeave = leave;
    FeesStore().setChargingRules(rules);
}

dbDateTime endOf(int year, int month) {
    return At(year, month, 1) + QDate(year, month, 1).daysInMonth() * 86400 - 1;
}

// One student's March and April 2026 in course E1 of teacher 1:
//   2 Mar 100/h × 2     present     200.00
//   9 Mar 100/h × 2     absent      200.00 when absences are charged
//  16 Mar 100/h × 2     on leave    200.00 when leave is charged
//  23 Mar 33.33/h × 1.5 present      50.00 (49.995000… rounds up)
//   6 Apr 12.34/h × 0.75 present      9.26 (9.255000… rounds up)
struct OneStudent {
    Reference<Teacher> t1, t2;
    Reference<Student> s;
    Reference<Course> e1;
    Reference<ClassTake> l1, l2, l3, l4, l5;
    OneStudent() {
        t1 = AddTeacher(1, "陳大文");
        t2 = AddTeacher(2, "李小明");
        s = AddStudent(7, "張三");
        e1 = AddCourse("E1", "英文", t1, {s});
        l1 = AddLesson(e1, t1, At(2026, 3, 2, 10), 100, 2);
        Attend(l1, s, Present);
        l2 = AddLesson(e1, t1, At(2026, 3, 9, 10), 100, 2);
        Attend(l2, s, Absent);
        l3 = AddLesson(e1, t1, At(2026, 3, 16, 10), 100, 2);
        Attend(l3, s, OnLeave);
        l4 = AddLesson(e1, t1, At(2026, 3, 23, 10), 33.33f, 1.5f);
        Attend(l4, s, Present);
        l5 = AddLesson(e1, t1, At(2026, 4, 6, 10), 12.34f, 0.75f);
        Attend(l5, s, Present);
        Database().commit();
    }
};

} // namespace

class TestFees : public QObject {
    Q_OBJECT
private slots:
    void chargeOfOneAttendance_data();
    void chargeOfOneAttendance();
    void typedAmounts_data();
    void typedAmounts();
    void capitalNumerals_data();
    void capitalNumerals();
    void chargedStatuses_data();
    void chargedStatuses();
    void balanceCarriesAcrossMonths();
    void changedLessonChangesWhatIsOwed();
    void voidedPaymentKeepsItsNumber();
    void refusedPayments_data();
    void refusedPayments();
    void receiptNumbersAreUniqueAcrossConnections();
    void paymentOverAnotherDesksChange_data();
    void paymentOverAnotherDesksChange();
    void voidOverAnotherDesksVoid();
    void statementsOfAMonth();
    void statementLinesRunInDateOrder();
    void everyonesStatementsEqualEachStudents();
    void outstandingList();
    void outstandingMonthsFollowTheCalendarNotTheRecording();
    void teacherPay_data();
    void teacherPay();
};

void TestFees::chargeOfOneAttendance_data() {
    QTest::addColumn<float>("rate");
    QTest::addColumn<float>("hours");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("whole") << 100.0f << 2.0f << qint64(20000);
    QTest::newRow("fractional hours") << 80.0f << 1.5f << qint64(12000);
    QTest::newRow("exact half cent rounds up") << 1.25f << 0.5f << qint64(63);
    QTest::newRow("just above half a cent") << 33.33f << 1.5f << qint64(5000);
    QTest::newRow("just below half a cent") << 0.01f << 0.5f << qint64(0);
    QTest::newRow("below half, other side") << 99.99f << 1.25f << qint64(12499);
    QTest::newRow("nothing") << 0.0f << 3.0f << qint64(0);
}

void TestFees::chargeOfOneAttendance() {
    QFETCH(float, rate);
    QFETCH(float, hours);
    QFETCH(qint64, cents);
    QCOMPARE(ChargeCents(rate, hours), cents);
}

void TestFees::typedAmounts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("whole") << "100" << true << qint64(10000);
    QTest::newRow("grouped, blanks") << " 1,234.5 " << true << qint64(123450);
    QTest::newRow("point first") << ".5" << true << qint64(50);
    QTest::newRow("cents") << "0.05" << true << qint64(5);
    QTest::newRow("negative") << "-3" << true << qint64(-300);
    QTest::newRow("zero") << "0" << true << qint64(0);
    QTest::newRow("three decimals") << "1.234" << false << qint64(0);
    QTest::newRow("letters") << "abc" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("exponent") << "1e3" << false << qint64(0);
    QTest::newRow("point alone") << "." << false << qint64(0);
    QTest::newRow("minus alone") << "-" << false << qint64(0);
    QTest::newRow("too long") << "1234567890123456" << false << qint64(0);
}

void TestFees::typedAmounts() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, cents);
    qint64 got = 0;
    QCOMPARE(ParseCents(text, got), ok);
    if (ok) {
        QCOMPARE(got, cents);
        QCOMPARE(CentsText(got), cents < 0 ? "-" + CentsText(-cents) : CentsText(cents));
    }
}

void TestFees::capitalNumerals_data() {
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    QTest::newRow("yuan and jiao") << qint64(123450) << "壹仟貳佰參拾肆元伍角正";
    QTest::newRow("one yuan") << qint64(100) << "壹元正";
    QTest::newRow("zero inside") << qint64(100500) << "壹仟零伍元正";
    QTest::newRow("ten thousand") << qint64(1000000) << "壹萬元正";
    QTest::newRow("zero between groups") << qint64(10001000) << "壹拾萬零壹拾元正";
    QTest::newRow("zero jiao, fen") << qint64(1205) << "壹拾貳元零伍分";
    QTest::newRow("fen only") << qint64(5) << "伍分";
    QTest::newRow("jiao and fen") << qint64(36) << "參角陸分";
    QTest::newRow("empty group") << qint64(10000000100) << "壹億零壹元正";
    QTest::newRow("thousands of ten thousands") << qint64(1000000100) << "壹仟萬零壹元正";
}

void TestFees::capitalNumerals() {
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    QCOMPARE(ChineseCapitalAmount(cents), text);
}

void TestFees::chargedStatuses_data() {
    QTest::addColumn<bool>("absent");
    QTest::addColumn<bool>("leave");
    QTest::addColumn<QVector<qint64>>("lines");
    QTest::newRow("present only") << false << false << QVector<qint64>{20000, 5000};
    QTest::newRow("absent charged") << true << false << QVector<qint64>{20000, 20000, 5000};
    QTest::newRow("leave charged") << false << true << QVector<qint64>{20000, 20000, 5000};
    QTest::newRow("all charged") << true << true << QVector<qint64>{20000, 20000, 20000, 5000};
}

void TestFees::chargedStatuses() {
    QFETCH(bool, absent);
    QFETCH(bool, leave);
    QFETCH(QVector<qint64>, lines);
    FreshDatabase fresh;
    OneStudent f;
    setRules(absent, leave);
    const FeeStatement st = FeesStore().statement(f.s, At(2026, 3, 1), endOf(2026, 3));
    QVector<qint64> amounts;
    qint64 printed = 0;
    for (const ChargeLine& c : st.charges) {
        amounts << c.amount;
        qint64 back = 0;
        QVERIFY(ParseCents(CentsText(c.amount), back));
        printed += back;
        QVERIFY(c.status == Present || (c.status == Absent && absent) ||
                (c.status == OnLeave && leave));
    }
    QCOMPARE(amounts, lines);
    // The total is the sum of the lines as printed, not the rounded sum.
    QCOMPARE(st.chargesTotal, printed);
    QCOMPARE(st.balanceDue, printed);
    QCOMPARE(FeesStore().balance(f.s, endOf(2026, 3)), printed);
}

void TestFees::balanceCarriesAcrossMonths() {
    FreshDatabase fresh;
    OneStudent f;
    setRules(true, false); // March: 200 + 200 + 50 = 450.00
    pay(f.s, At(2026, 3, 20), "300");
    pay(f.s, At(2026, 4, 2), "100.5");
    FeesStore fees;
    const FeeStatement march = fees.statement(f.s, At(2026, 3, 1), endOf(2026, 3));
    QCOMPARE(march.previousBalance, 0);
    QCOMPARE(march.chargesTotal, 45000);
    QCOMPARE(march.paymentsTotal, 30000);
    QCOMPARE(march.balanceDue, 15000);
    const FeeStatement april = fees.statement(f.s, At(2026, 4, 1), endOf(2026, 4));
    QCOMPARE(april.previousBalance, march.balanceDue);
    QCOMPARE(april.charges.size(), 1);
    QCOMPARE(april.charges[0].amount, 926);
    QCOMPARE(april.payments.size(), 1);
    QCOMPARE(april.balanceDue, 15000 + 926 - 10050);
    QCOMPARE(fees.balance(f.s, endOf(2026, 4)), april.balanceDue);
    // Any period adds up the same way.
    const FeeStatement both = fees.statement(f.s, At(2026, 3, 1), endOf(2026, 4));
    QCOMPARE(both.balanceDue, april.balanceDue);
}

void TestFees::changedLessonChangesWhatIsOwed() {
    FreshDatabase fresh;
    OneStudent f;
    setRules(false, false);
    FeesStore fees;
    QCOMPARE(fees.balance(f.s, endOf(2026, 3)), 25000);
    pay(f.s, At(2026, 3, 31), "250");
    QCOMPARE(fees.balance(f.s, endOf(2026, 3)), 0);
    Write(Database(), [&] {
        Database().execute("UPDATE ClassTake SET hours = 1.5, hourlyRate = 90 WHERE oid = ?",
                           {f.l1.oid});
    });
    const FeeStatement st = fees.statement(f.s, At(2026, 3, 1), endOf(2026, 3));
    QCOMPARE(st.charges[0].amount, 13500);
    QCOMPARE(st.paymentsTotal, 25000);
    QCOMPARE(st.balanceDue, -6500);
}

void TestFees::voidedPaymentKeepsItsNumber() {
    FreshDatabase fresh;
    OneStudent f;
    setRules(false, false);
    FeesStore fees;
    QCOMPARE(pay(f.s, At(2026, 3, 10), "100"), 1);
    QCOMPARE(pay(f.s, At(2026, 3, 11), "999"), 2);
    const Reference<Payment> mistaken = fees.payments(f.s).at(1).ref;
    QCOMPARE(fees.voidPayment(mistaken, "  "), FeesText::NoVoidReason);
    QCOMPARE(fees.voidPayment(mistaken, "金額打錯"), QString());
    QCOMPARE(fees.voidPayment(mistaken, "再次"), FeesText::AlreadyVoided);
    QCOMPARE(pay(f.s, At(2026, 3, 11), "99.90"), 3);

    const QVector<PaymentRow> all = fees.payments(f.s);
    QCOMPARE(all.size(), 3);
    QCOMPARE(all[1].record.receiptNo, 2);
    QVERIFY(all[1].record.voided);
    QCOMPARE(all[1].record.voidReason, "金額打錯");
    QCOMPARE(fees.balance(f.s, endOf(2026, 3)), 25000 - 10000 - 9990);
    const FeeStatement st = fees.statement(f.s, At(2026, 3, 1), endOf(2026, 3));
    QCOMPARE(st.payments.size(), 2);
    QCOMPARE(st.paymentsTotal, 19990);
    QVERIFY(fees.hasPayments(f.s));
    // The database keeps a payment: its student cannot go, even one with
    // no lesson.
    const Reference<Student> onlyPaid = AddStudent(8, "丁");
    Database().commit();
    pay(onlyPaid, At(2026, 3, 1), "1");
    QVERIFY(FeesStore().hasPayments(onlyPaid));
    QVERIFY_THROWS_EXCEPTION(velmoError, Write(Database(), [&] { Database().remove(onlyPaid); }));

    // A cheque's number or a transfer's reference is kept with the payment.
    PaymentEntry cheque = entry(onlyPaid, At(2026, 3, 2), "50", "支票");
    cheque.reference = "滙豐 004512";
    QCOMPARE(FeesStore().recordPayment(cheque).refusal, QString());
    const QVector<PaymentRow> paid = FeesStore().payments(onlyPaid);
    QCOMPARE(paid.size(), 2);
    QCOMPARE(paid[0].record.reference, QString());
    QCOMPARE(paid[1].record.reference, QString("滙豐 004512"));
}

void TestFees::refusedPayments_data() {
    QTest::addColumn<bool>("withStudent");
    QTest::addColumn<bool>("withDate");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("zero") << true << true << "0"
                          << "現金" << FeesText::AmountNotPositive;
    QTest::newRow("negative") << true << true << "-5"
                              << "現金" << FeesText::AmountNotPositive;
    QTest::newRow("zero cents") << true << true << "0.00"
                                << "現金" << FeesText::AmountNotPositive;
    QTest::newRow("not a number") << true << true << "abc"
                                  << "現金" << FeesText::AmountNotNumber;
    QTest::newRow("empty amount") << true << true << ""
                                  << "現金" << FeesText::AmountNotNumber;
    QTest::newRow("no method") << true << true << "10"
                               << "" << FeesText::NoMethod;
    QTest::newRow("unknown method") << true << true << "10"
                                    << "信用卡" << FeesText::NoMethod;
    QTest::newRow("no student") << false << true << "10"
                                << "現金" << FeesText::NoStudent;
    QTest::newRow("no date") << true << false << "10"
                             << "現金" << FeesText::NoDate;
}

void TestFees::refusedPayments() {
    QFETCH(bool, withStudent);
    QFETCH(bool, withDate);
    QFETCH(QString, amount);
    QFETCH(QString, method);
    QFETCH(QString, refusal);
    FreshDatabase fresh;
    const Reference<Student> s = AddStudent(1, "甲");
    Database().commit();
    const RecordedPayment r =
        FeesStore().recordPayment(entry(withStudent ? s : Reference<Student>(),
                                        withDate ? At(2026, 3, 1) : NeverSet, amount, method));
    QCOMPARE(r.refusal, refusal);
    QVERIFY(r.ref.isNull());
    QCOMPARE(Database().scalar("SELECT count(*) FROM Payment").toInt(), 0);
}

// Two desks on the same file record payments at the same time: every
// receipt number is given out once, with no gap; the database itself
// refuses a number already used.
void TestFees::receiptNumbersAreUniqueAcrossConnections() {
    FreshDatabase fresh;
    const Reference<Student> s = AddStudent(1, "甲");
    Database().commit();
    constexpr int each = 40;
    // A second desk on the same records: the same folder, hence the same
    // file or the same server.
    velmoDatabase other;
    other.databaseFolder = fresh.folder();
    QVERIFY(other.open("Tavelin"));
    if (other.attachedProcesses() >= 2)
        QSKIP("one copy holds a database file; two desks at once are a server's case");
    QStringList failures;
    std::mutex failuresLock;
    auto desk = [&](velmoDatabase& db) {
        for (int i = 0; i < each; ++i) {
            try {
                const RecordedPayment r =
                    FeesStore(db).recordPayment(entry(s, At(2026, 3, 1), "10"));
                if (!r.refusal.isEmpty())
                    throw velmoError(r.refusal);
            } catch (const velmoError& e) {
                std::lock_guard<std::mutex> hold(failuresLock);
                failures << e.message();
            }
        }
    };
    std::thread second([&] { desk(other); });
    desk(Database());
    second.join();
    other.close();
    QCOMPARE(failures, QStringList());
    QCOMPARE(Database().scalar("SELECT count(DISTINCT receiptNo) FROM Payment").toInt(), 2 * each);
    QCOMPARE(Database().scalar("SELECT max(receiptNo) FROM Payment").toInt(), 2 * each);
    Database().commit();
    QVERIFY_THROWS_EXCEPTION(velmoError, Write(Database(), [&] {
                                 Database().execute("UPDATE Payment SET receiptNo = 1 WHERE "
                                                    "receiptNo = 2");
                             }));
}

void TestFees::paymentOverAnotherDesksChange_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("named");
    QTest::newRow("nothing") << ""
                             << "";
    QTest::newRow("a payment recorded") << "pay"
                                        << "收據 000002 HK$1,200.00 (2026/03/10) 新記錄";
    QTest::newRow("a payment voided") << "void"
                                      << "收據 000001 已作廢 (原因: 打錯)";
    QTest::newRow("the student deleted") << "delete" << FeesText::StudentGone;
}

// The payment form keeps the student's payments as it showed them; what
// another desk did to them since is named and nothing is stored, the
// payments as they stand come back, and the next save over them is
// stored. The other desk's change is made between the form's reading and
// its save, as on a server; on a file it is the same code path.
void TestFees::paymentOverAnotherDesksChange() {
    QFETCH(QString, meanwhile);
    QFETCH(QString, named);
    FreshDatabase fresh;
    const Reference<Student> s = AddStudent(7, "張三");
    const Reference<Student> spare = AddStudent(8, "李四");
    Database().commit();
    const Reference<Student> paying = meanwhile == "delete" ? spare : s;
    if (paying == s)
        pay(s, At(2026, 3, 1), "100");
    const QVector<PaymentRow> seen = FeesStore().payments(paying);
    if (meanwhile == "pay")
        pay(s, At(2026, 3, 10), "1200");
    else if (meanwhile == "void")
        QCOMPARE(FeesStore().voidPayment(seen[0].ref, "打錯"), QString());
    else if (meanwhile == "delete")
        QCOMPARE(PeopleStore().remove(spare), QString());
    const qint64 before = Database().scalar("SELECT count(*) FROM Payment").toLongLong();
    Database().commit();

    const PaymentEntry typed = entry(paying, At(2026, 3, 12), "1200");
    const RecordedPayment first = FeesStore().recordPayment(typed, seen);
    if (named.isEmpty()) {
        QCOMPARE(first.refusal, QString());
        QCOMPARE(first.receiptNo, 2);
        return;
    }
    QVERIFY2(first.refusal.contains(named), qPrintable(first.refusal));
    QVERIFY(first.ref.isNull());
    QCOMPARE(Database().scalar("SELECT count(*) FROM Payment").toLongLong(), before);
    Database().commit();
    if (meanwhile == "delete")
        return;
    QVERIFY(first.refusal.startsWith("另一部電腦在這表格開啟後已更改了 7 張三 的付款:"));
    QVERIFY(first.current);
    QCOMPARE(first.current->size(), FeesStore().payments(s).size());
    // Seen now, the same entry is stored.
    const RecordedPayment second = FeesStore().recordPayment(typed, *first.current);
    QCOMPARE(second.refusal, QString());
    QVERIFY(!second.ref.isNull());
}

// Two desks void the same receipt: the second is told who came first and
// why, and the first reason stays.
void TestFees::voidOverAnotherDesksVoid() {
    FreshDatabase fresh;
    const Reference<Student> s = AddStudent(7, "張三");
    Database().commit();
    pay(s, At(2026, 3, 1), "100");
    const PaymentRow shown = FeesStore().payments(s).at(0);
    QCOMPARE(FeesStore().voidPayment(shown.ref, "甲的原因", shown.record), QString());
    QCOMPARE(FeesStore().voidPayment(shown.ref, "乙的原因", shown.record),
             QString("另一部電腦已作廢收據 000001 (原因: 甲的原因), 你的作廢沒有儲存."));
    QCOMPARE(FeesStore().payments(s).at(0).record.voidReason, QString("甲的原因"));
    // Another field changed since it was shown (a reference put right).
    pay(s, At(2026, 3, 2), "50");
    const PaymentRow second = FeesStore().payments(s).at(1);
    Write(Database(), [&] {
        Database().execute("UPDATE Payment SET remark = '改過' WHERE oid = ?", {second.ref.oid});
    });
    QVERIFY(FeesStore().voidPayment(second.ref, "乙", second.record).contains("備註"));
    QVERIFY(!FeesStore().payments(s).at(1).record.voided);
}

// A month's statements: every student with charges in it or a balance,
// in number order; a student square since before the month has none.
void TestFees::statementsOfAMonth() {
    FreshDatabase fresh;
    OneStudent f;
    setRules(false, false);
    const Reference<Student> owesFromFebruary = AddStudent(3, "乙");
    const Reference<Student> square = AddStudent(2, "丙");
    const Reference<ClassTake> feb = AddLesson(f.e1, f.t1, At(2026, 2, 9, 10), 50, 2);
    Attend(feb, owesFromFebruary);
    Attend(feb, square);
    Database().commit();
    pay(square, At(2026, 2, 20), "100");
    const QVector<FeeStatement> all = FeesStore().statements(At(2026, 3, 1), endOf(2026, 3));
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].studentId, 3);
    QCOMPARE(all[0].previousBalance, 10000);
    QVERIFY(all[0].charges.isEmpty());
    QCOMPARE(all[0].balanceDue, 10000);
    QCOMPARE(all[1].studentId, 7);
    QCOMPARE(all[1].studentName, "張三");
    QCOMPARE(all[1].balanceDue, 25000);
}

// Lessons and payments merge by date, each line carrying the balance
// after it; the last line's balance is the balance due.
void TestFees::statementLinesRunInDateOrder() {
    FreshDatabase fresh;
    OneStudent f; // March: 2nd 200, 9th 200 absent, 16th leave, 23rd 50
    setRules(true, false);
    const Reference<ClassTake> feb = AddLesson(f.e1, f.t1, At(2026, 2, 9, 10), 50, 2);
    Attend(feb, f.s);
    Database().commit();
    pay(f.s, At(2026, 3, 9, 10), "30"); // the same moment as a lesson
    pay(f.s, At(2026, 3, 5), "120");
    pay(f.s, At(2026, 3, 31, 12), "1.5");
    const FeeStatement st = FeesStore().statement(f.s, At(2026, 3, 1), endOf(2026, 3));
    QCOMPARE(st.previousBalance, 10000);
    const QVector<StatementLine> lines = StatementLines(st);
    const struct {
        StatementLine::Kind kind;
        dbDateTime date;
        qint64 balance;
    } expected[] = {
        {StatementLine::Charge, At(2026, 3, 2, 10), 30000},
        {StatementLine::Payment, At(2026, 3, 5), 18000},
        {StatementLine::Charge, At(2026, 3, 9, 10), 38000},
        {StatementLine::Payment, At(2026, 3, 9, 10), 35000},
        {StatementLine::Charge, At(2026, 3, 23, 10), 40000},
        {StatementLine::Payment, At(2026, 3, 31, 12), 39850},
    };
    QCOMPARE(lines.size(), int(std::size(expected)));
    for (int i = 0; i < lines.size(); ++i) {
        QCOMPARE(lines[i].kind, expected[i].kind);
        QCOMPARE(lines[i].date, expected[i].date);
        QCOMPARE(lines[i].balance, expected[i].balance);
    }
    QCOMPARE(lines.last().balance, st.balanceDue);
    QCOMPARE(st.balanceDue, FeesStore().balance(f.s, endOf(2026, 3)));
}

// The period's statements read every student's earlier balance at once;
// each must equal the statement read for that student alone, under each
// charging rule (the rule decides which earlier attendances count).
void TestFees::everyonesStatementsEqualEachStudents() {
    FreshDatabase fresh;
    OneStudent f;
    const Reference<Student> b = AddStudent(3, "乙");
    const Reference<Student> c = AddStudent(5, "丙");
    const Reference<Student> credit = AddStudent(9, "丁");
    const Reference<ClassTake> jan = AddLesson(f.e1, f.t1, At(2026, 1, 12, 10), 45.5f, 1.5f);
    Attend(jan, b, Absent);
    Attend(jan, c, OnLeave);
    Attend(jan, credit, Present);
    const Reference<ClassTake> apr = AddLesson(f.e1, f.t1, At(2026, 4, 13, 10), 80, 1);
    Attend(apr, b, Present);
    Database().commit();
    pay(c, At(2026, 2, 1), "10");
    pay(credit, At(2026, 1, 20), "500");
    for (const auto& [absent, leave] : {std::pair(false, false), std::pair(true, true)}) {
        setRules(absent, leave);
        const QVector<FeeStatement> all = FeesStore().statements(At(2026, 4, 1), endOf(2026, 4));
        QVERIFY(all.size() >= 3);
        for (const FeeStatement& one : all) {
            const FeeStatement alone = FeesStore().statement(one.student, one.from, one.till);
            QCOMPARE(one.previousBalance, alone.previousBalance);
            QCOMPARE(one.balanceDue, alone.balanceDue);
            QCOMPARE(one.charges.size(), alone.charges.size());
            QCOMPARE(one.balanceDue, FeesStore().balance(one.student, endOf(2026, 4)));
        }
    }
}

void TestFees::outstandingList() {
    FreshDatabase fresh;
    OneStudent f; // student 7: March 250.00, April 9.26 (present only)
    setRules(false, false);
    const Reference<Student> b = AddStudent(3, "乙");
    const Reference<Student> c = AddStudent(5, "丙");
    const Reference<ClassTake> feb = AddLesson(f.e1, f.t1, At(2026, 2, 9, 10), 50, 2);
    Attend(feb, b);
    Attend(feb, c);
    const Reference<ClassTake> mar = AddLesson(f.e1, f.t1, At(2026, 3, 9, 10), 50, 2);
    Attend(mar, b);
    Attend(mar, c);
    Database().commit();
    pay(b, At(2026, 2, 28), "150"); // covers February, half of March
    pay(c, At(2026, 3, 10), "200"); // square
    pay(f.s, At(2026, 3, 5), "200");

    FeesStore fees;
    const QVector<OutstandingRow> byAmount =
        fees.outstanding(endOf(2026, 4), OutstandingOrder::ByAmount);
    QCOMPARE(byAmount.size(), 2);
    QCOMPARE(byAmount[0].id, 7);
    QCOMPARE(byAmount[0].amount, 25000 + 926 - 20000);
    QCOMPARE(byAmount[0].oldestUnpaidMonth, 202603);
    QCOMPARE(byAmount[1].id, 3);
    QCOMPARE(byAmount[1].amount, 5000);
    QCOMPARE(byAmount[1].oldestUnpaidMonth, 202603);
    const QVector<OutstandingRow> byNumber =
        fees.outstanding(endOf(2026, 4), OutstandingOrder::ByNumber);
    QCOMPARE(byNumber[0].id, 3);
    QCOMPARE(byNumber[1].id, 7);
    // At the end of February student 3 had paid more than owed; 5 owed it all.
    const QVector<OutstandingRow> feb28 =
        fees.outstanding(endOf(2026, 2), OutstandingOrder::ByNumber);
    QCOMPARE(feb28.size(), 1);
    QCOMPARE(feb28[0].id, 5);
    QCOMPARE(feb28[0].oldestUnpaidMonth, 202602);
}

// Lessons recorded out of date order are each charged in their own month,
// and the payments cover the months in calendar order.
void TestFees::outstandingMonthsFollowTheCalendarNotTheRecording() {
    FreshDatabase fresh;
    OneStudent f;
    setRules(false, false);
    const Reference<Student> d = AddStudent(9, "丁");
    for (const dbDateTime when : {At(2026, 4, 6, 10), At(2026, 1, 5, 10), At(2026, 3, 2, 10)})
        Attend(AddLesson(f.e1, f.t1, when, 50, 2), d);
    Database().commit();
    pay(d, At(2026, 4, 30), "100"); // January's lesson
    const QVector<OutstandingRow> rows =
        FeesStore().outstanding(endOf(2026, 4), OutstandingOrder::ByNumber);
    const auto row =
        std::find_if(rows.begin(), rows.end(), [](const OutstandingRow& r) { return r.id == 9; });
    QVERIFY(row != rows.end());
    QCOMPARE(row->amount, 20000);
    QCOMPARE(row->oldestUnpaidMonth, 202603);
}

void TestFees::teacherPay_data() {
    QTest::addColumn<int>("basis");
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<QVector<qint64>>("teacher2Lines");
    // Teacher 2 substitutes on 9 March (100/h × 2, one absent student, 200.00
    // charged) and gives the 23 March lesson (33.33/h × 1.5, 50.00).
    QTest::newRow("per hour") << int(PayPerHour) << qint64(15050) << QVector<qint64>{30100, 22575};
    QTest::newRow("share of fees")
        << int(PayShareOfFees) << qint64(3333) << QVector<qint64>{6666, 1667};
}

void TestFees::teacherPay() {
    QFETCH(int, basis);
    QFETCH(qint64, rate);
    QFETCH(QVector<qint64>, teacher2Lines);
    FreshDatabase fresh;
    OneStudent f;
    setRules(true, false);
    Write(Database(), [&] {
        Database().execute("UPDATE ClassTake SET teacher = ? WHERE oid IN (?, ?)",
                           {f.t2.oid, f.l2.oid, f.l4.oid});
        Database().execute("UPDATE Teacher SET payBasis = ?, payRate = ?", {basis, rate});
    });
    FeesStore fees;
    const PaySheet sheet = fees.paySheet(f.t2, At(2026, 3, 1), endOf(2026, 3));
    QCOMPARE(sheet.teacherName, "李小明");
    QVector<qint64> pays;
    qint64 sum = 0;
    for (const PayLine& l : sheet.lines) {
        pays << l.pay;
        sum += l.pay;
    }
    QCOMPARE(pays, teacher2Lines);
    QCOMPARE(sheet.pay, sum);
    QCOMPARE(sheet.fees, 20000 + 5000);
    QCOMPARE(sheet.hours, 3.5);
    QCOMPARE(sheet.lines[0].charged, 1);

    // The course's own teacher keeps 2 and 16 March only (16 March: leave,
    // not charged, still taught).
    const QVector<PaySheet> all = fees.paySheets(At(2026, 3, 1), endOf(2026, 3));
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].teacherId, 1);
    QCOMPARE(all[0].lines.size(), 2);
    QCOMPARE(all[0].lines[1].fees, 0);
    QCOMPARE(all[0].lines[1].charged, 0);
    QCOMPARE(all[1].pay, sheet.pay);
}

QTEST_GUILESS_MAIN(TestFees)
#include "Tst_fees.moc"
