// The fees windows driven by keys: a payment recorded and its receipt on
// the page surface, refused amounts that bring the form back as typed, a
// void, the statements one student a page, the outstanding list, the pay
// sheets, and the refusal to delete a student who has paid.
#include "Peoplechoosers.h"
#include "Reportfixture.h"
#include "Stringgrid.h"
#include "Testsupport.h"

#include "Feesprint.h"
#include "Feesstore.h"
#include "Filedialogs.h"
#include "Otherdesks.h"
#include "Settingsstore.h"
#include "Staffsession.h"
#include "Staffstore.h"
#include "Tfeesform.h"
#include "Toutstandingform.h"
#include "Tpaymentform.h"
#include "Tprintpreviewform.h"
#include "Tstudentlistform.h"
#include "Tteacherform.h"
#include "Tteacherpayform.h"

#include "Clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

// The window is made active first, because window shortcuts act only in the active window.
void Command(QWidget* window, Qt::Key key) {
    QApplication::setActiveWindow(window);
    PressKey(window, key);
}

// Starts below the fixed heading rows. cell() takes the column before the row.
QStringList Column(StringGrid* grid, int col) {
    QStringList out;
    for (int r = grid->fixedRows(); r < grid->rowCount(); ++r)
        out << grid->cell(col, r);
    return out;
}

// The centre, a student with March 2026 lessons: 100/h × 2 present and
// 80/h × 1.5 absent (charged by default), 90/h × 2 on leave (not charged).
struct MarchCentre {
    Reference<Teacher> t1;
    Reference<Student> s;
    Reference<Course> c;
    MarchCentre() {
        SettingsStore().saveCentreName("星光補習社");
        t1 = AddTeacher(1, "陳大文");
        s = AddStudent(7, "張三");
        c = AddCourse("E1", "英文", t1, {s});
        Attend(AddLesson(c, t1, At(2026, 3, 2, 10), 100, 2), s, Present);
        Attend(AddLesson(c, t1, At(2026, 3, 9, 10), 80, 1.5f), s, Absent);
        Attend(AddLesson(c, t1, At(2026, 3, 16, 10), 90, 2), s, OnLeave);
        Database().commit();
        SetClockForTest(At(2026, 3, 20, 12));
    }
};

// The dates are set before showStudent, so the student is shown for March.
void ShowMarch(TFeesForm& w, Reference<Student> s) {
    ShowActive(w);
    w.fromDate->setDate(QDate(2026, 3, 1));
    w.toDate->setDate(QDate(2026, 3, 31));
    w.showStudent(s);
}

// Types the amount (and the reference, when given) into the payment form
// and saves with F4.
ModalScript::Step TypePayment(const QString& amount, QString* shownAmount = nullptr,
                              const QString& reference = QString()) {
    // The lambda copies shownAmount, the pointer, so the string it points to must still exist when
    // the dialog opens.
    return [=](QDialog* d) {
        return ModalScript::drive(d, [=](QDialog* form) {
            auto* box = form->findChild<QLineEdit*>("amount");
            // Reads the box before typing, to see what the form shows on reopening, such as the
            // amount a refused save left.
            if (shownAmount)
                *shownAmount = box->text();
            box->setFocus();
            // selectAll() makes the typed text replace whatever the box held.
            box->selectAll();
            QTest::keyClicks(box, amount);
            if (!reference.isEmpty())
                QTest::keyClicks(form->findChild<QLineEdit*>("reference"), reference);
            PressKey(form, Qt::Key_F4);
        });
    };
}

} // namespace

class TestFeesWindows : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test, since the windows use the choosers it registers.
    void initTestCase() { RegisterPeopleChoosers(); }
    void paymentByKeysPrintsItsReceipt();
    void receiptAndStatementNameTheHandler();
    void zeroOrNegativeAmountIsRefused_data();
    void zeroOrNegativeAmountIsRefused();
    void voidKeepsTheReceiptInTheList();
    void statementsOneStudentAPage();
    void outstandingListSortsAndPrints();
    void teacherPaySummaryAndSheet();
    void studentWithPaymentsIsNotDeleted();
    void teacherFormPayRow_data();
    void teacherFormPayRow();
    void outstandingOpensAtThePeriodsEnd();
    void chargingRulesAreShownNotChanged();
    void paymentHeadingsStandOverTheirCells();
    void figuresHaveTwoDecimals();
    void followsOtherDesksKeepingTheSelection();
    void paymentOverAnotherDesksPaymentIsRefused();
};

void TestFeesWindows::paymentByKeysPrintsItsReceipt() {
    FreshDatabase fresh;
    MarchCentre centre;
    TFeesForm w(nullptr);
    ShowMarch(w, centre.s);
    // Rows 1–3 of the running balance go 0.00, 200.00, 320.00.
    QCOMPARE(w.balanceLabel->text(), QString("結欠: 320.00"));
    QCOMPARE(Column(w.grid, 4), (QStringList{"", "200.00", "120.00", "320.00"}));
    QCOMPARE(Column(w.grid, 6), (QStringList{"0.00", "200.00", "320.00", "320.00"}));

    ModalScript s;
    QStringList receipt;
    int pages = 0;
    // The amount is typed with a thousands comma. The second step is the receipt preview, which is
    // read and then dismissed.
    s.then(TypePayment("1,234.5", nullptr, "CHQ 000321")).then([&](QDialog* d) {
        auto* preview = qobject_cast<TPrintPreviewForm*>(d);
        receipt = preview->surface().texts(1);
        pages = preview->surface().pageCount();
        return int(QDialog::Rejected);
    });
    Command(&w, Qt::Key_F3);
    QCOMPARE(s.pending(), 0);
    // No message boxes were shown, so the payment was taken on the first save.
    QCOMPARE(s.messages, QStringList());
    QCOMPARE(pages, 1);
    // The method prints as 現金, the form's choice when none is made, even though a cheque number is
    // given as reference. 320.00 − 1,234.50 leaves −914.50.
    for (const QString& expected :
         {QString("星光補習社"), QString("收據"), QString("收據編號: 000001"),
          QString("日期: 2026/03/20"), QString("學生: 7 張三"), QString("金額: HK$1,234.50"),
          QString("金額大寫: 壹仟貳佰參拾肆元伍角正"), QString("付款方式: 現金"),
          QString("參考編號: CHQ 000321"), QString("付款後結欠: -HK$914.50")})
        QVERIFY2(receipt.contains(expected), qPrintable(expected + " | " + receipt.join(" | ")));
    QCOMPARE(w.balanceLabel->text(), QString("結欠: -914.50"));
    QCOMPARE(Column(w.paymentGrid, 0), QStringList{"000001"});
    // The payment list and the statement's line show the cheque's number.
    QCOMPARE(Column(w.paymentGrid, 4), QStringList{"CHQ 000321"});
    QCOMPARE(Column(w.grid, 1).value(3), QString("收據 000001 現金 參考編號: CHQ 000321"));
    // The grid shows the amount without the comma the receipt prints.
    QCOMPARE(Column(w.grid, 5).value(3), QString("1234.50"));
}

// With staff accounts on, the member who took the payment is printed on
// the receipt at 經手人 and beside the payment on the statement.
void TestFeesWindows::receiptAndStatementNameTheHandler() {
    FreshDatabase fresh;
    MarchCentre centre;
    // Turning on staff accounts with this member returns no error text. The payment below is then
    // recorded against that member.
    QVERIFY(StaffStore().turnOn("陳老闆", "boss", "boss-secret-1").isEmpty());
    TFeesForm w(nullptr);
    ShowMarch(w, centre.s);
    ModalScript s;
    QStringList receipt;
    s.then(TypePayment("100")).then([&](QDialog* d) {
        receipt = qobject_cast<TPrintPreviewForm*>(d)->surface().texts(1);
        return int(QDialog::Rejected);
    });
    Command(&w, Qt::Key_F3);
    QCOMPARE(s.pending(), 0);
    QVERIFY2(receipt.contains("經手人") && receipt.contains("陳老闆"),
             qPrintable(receipt.join(" | ")));
    QCOMPARE(Column(w.paymentGrid, 7), QStringList{"陳老闆"});

    PageSurface statement;
    s.then([&](QDialog* d) {
        statement = qobject_cast<TPrintPreviewForm*>(d)->surface();
        return int(QDialog::Rejected);
    });
    // F11 previews the student's statement with the same script, and its dialog is read and
    // dismissed.
    Command(&w, Qt::Key_F11);
    QVERIFY2(statement.texts(1).contains("收據 000001 現金 經手人: 陳老闆"),
             qPrintable(statement.texts(1).join(" | ")));
    // Ends the member's session so it does not carry into the next test.
    StaffSession::EndMember();
}

void TestFeesWindows::zeroOrNegativeAmountIsRefused_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    QTest::newRow("zero") << "0"
                          << "金額必須大於零.";
    QTest::newRow("negative") << "-20"
                              << "金額必須大於零.";
    QTest::newRow("not a number") << "12a"
                                  << "金額錯誤.";
}

void TestFeesWindows::zeroOrNegativeAmountIsRefused() {
    QFETCH(QString, amount);
    QFETCH(QString, message);
    FreshDatabase fresh;
    MarchCentre centre;
    TFeesForm w(nullptr);
    ShowMarch(w, centre.s);
    ModalScript s;
    QString shownAgain;
    // The refused save brings a message, which ok() dismisses. The form then reopens, and the
    // second step reads it and saves 50. The last step dismisses the receipt preview.
    s.then(TypePayment(amount)).ok().then(TypePayment("50", &shownAgain)).then([](QDialog*) {
        return int(QDialog::Rejected);
    });
    Command(&w, Qt::Key_F3);
    QCOMPARE(s.pending(), 0);
    QCOMPARE(s.messages, QStringList{message});
    // The form came back with what was typed.
    QCOMPARE(shownAgain, amount);
    // Only the 50 was stored, as 5000 cents. The refused attempt used up no receipt number.
    const QVector<PaymentRow> paid = FeesStore().payments(centre.s);
    QCOMPARE(paid.size(), 1);
    QCOMPARE(paid[0].record.amount, 5000);
    QCOMPARE(paid[0].record.receiptNo, 1);
}

void TestFeesWindows::voidKeepsTheReceiptInTheList() {
    FreshDatabase fresh;
    MarchCentre centre;
    // 320.00 − 100 = 220.00 before the void. The void brings it back to 320.00.
    PaymentEntry e{centre.s, At(2026, 3, 5), "100", "支票", ""};
    FeesStore().recordPayment(e);
    TFeesForm w(nullptr);
    ShowMarch(w, centre.s);
    QCOMPARE(w.balanceLabel->text(), QString("結欠: 220.00"));
    ModalScript s;
    // Selects the one payment's row.
    w.paymentGrid->setRow(1);
    QString question;
    // An empty reason asks again; the question names the receipt.
    s.then([&](QDialog* d) {
        question = static_cast<QInputDialog*>(d)->labelText();
        static_cast<QInputDialog*>(d)->setTextValue("  ");
        return int(QDialog::Accepted);
    });
    // Dismisses the message that an empty reason brings. Then the question comes again and gets a
    // reason.
    s.ok();
    s.then([](QDialog* d) {
        static_cast<QInputDialog*>(d)->setTextValue("支票退回");
        return int(QDialog::Accepted);
    });
    Command(&w, Qt::Key_F4);
    QCOMPARE(s.pending(), 0);
    QCOMPARE(question, QString("作廢收據 000001 嗎?\n學生: 7 張三\n金額: 100.00\n日期: "
                               "2026/03/05\n\n作廢原因:"));
    QCOMPARE(s.messages, QStringList{"請輸入作廢原因."});
    // The voided receipt stays listed, with its reason in column 6.
    QCOMPARE(Column(w.paymentGrid, 0), QStringList{"000001"});
    QCOMPARE(Column(w.paymentGrid, 6), QStringList{"已作廢: 支票退回"});
    QCOMPARE(w.balanceLabel->text(), QString("結欠: 320.00"));
}

// All statements of the month, one student a page; each page's lines add
// up to its balance as printed.
void TestFeesWindows::statementsOneStudentAPage() {
    FreshDatabase fresh;
    MarchCentre centre;
    const Reference<Student> other = AddStudent(3, "李四");
    // 33.33 × 1.5 is just under 50 when held as floats. Student 3's page comes first here.
    Attend(AddLesson(centre.c, centre.t1, At(2026, 3, 23, 10), 33.33f, 1.5f), other);
    Database().commit();
    TFeesForm w(nullptr);
    ShowMarch(w, centre.s);
    ModalScript s;
    PageSurface pages;
    s.then([&](QDialog* d) {
        pages = qobject_cast<TPrintPreviewForm*>(d)->surface();
        return int(QDialog::Rejected);
    });
    Command(&w, Qt::Key_F7);
    QCOMPARE(pages.pageCount(), 2);
    const QStringList first = pages.texts(1);
    QVERIFY(first.contains("學生: 3 李四"));
    QVERIFY(first.contains("50.00")); // 49.995… rounds up once
    QVERIFY(first.contains("期間: 2026/03/01 至 2026/03/31"));
    const QStringList second = pages.texts(2);
    QVERIFY(second.contains("學生: 7 張三"));
    QVERIFY(second.contains("結欠:"));
    QVERIFY(second.contains("320.00"));
    // The leave lesson does not appear, since leave is not charged.
    QVERIFY(!second.contains("請假"));
}

void TestFeesWindows::outstandingListSortsAndPrints() {
    FreshDatabase fresh;
    MarchCentre centre;
    const Reference<Student> other = AddStudent(3, "李四");
    // A February lesson of 50 × 1 for student 3, who then owes 50 at the end of March.
    Attend(AddLesson(centre.c, centre.t1, At(2026, 2, 23, 10), 50, 1), other);
    Database().commit();
    // Written straight into the Student table, bypassing the forms. The grid shows both phones
    // joined by " / " and the parent with the parent's phone.
    Database().execute("UPDATE Student SET tel1 = '9123 4567', tel3 = '2345 6789', "
                       "parentName = '張太', parentTel = '6012 3456' WHERE id = 7");
    Database().commit();
    TOutstandingForm w(nullptr);
    ShowActive(w);
    w.atDate->setDate(QDate(2026, 3, 31));
    QCOMPARE(Column(w.grid, 0), (QStringList{"7", "3", ""}));
    QCOMPARE(Column(w.grid, 2), (QStringList{"9123 4567 / 2345 6789", "", ""}));
    QCOMPARE(Column(w.grid, 3), (QStringList{"張太 6012 3456", "", ""}));
    QCOMPARE(Column(w.grid, 4), (QStringList{"2026/03", "2026/02", "總數:"}));
    // The last row is the total, 320 + 50 = 370.00. The count label counts students, not rows.
    QCOMPARE(Column(w.grid, 5), (QStringList{"320.00", "50.00", "370.00"}));
    QCOMPARE(w.countLabel->text(), QString("2 位學生欠款"));
    // F3 sorts the other way. students follows the grid order.
    Command(&w, Qt::Key_F3);
    QCOMPARE(Column(w.grid, 0), (QStringList{"3", "7", ""}));
    QCOMPARE(w.students.value(0), other);
    ModalScript s;
    QStringList titles;
    s.then([&](QDialog* d) {
        titles = qobject_cast<TPrintPreviewForm*>(d)->titles();
        return int(QDialog::Rejected);
    });
    Command(&w, Qt::Key_F11);
    QCOMPARE(titles, (QStringList{"星光補習社", "欠款表", "截至 2026/03/31"}));
}

void TestFeesWindows::teacherPaySummaryAndSheet() {
    FreshDatabase fresh;
    MarchCentre centre;
    const Reference<Teacher> substitute = AddTeacher(2, "李小明");
    Attend(AddLesson(centre.c, substitute, At(2026, 3, 24, 10), 100, 1.5f), centre.s);
    // Basis 1 is a share of the fees, and 4000 shows as 40.00%. The lesson's 100 × 1.5 = 150.00 in
    // fees gives a pay of 60.00. 陳大文 has no rate saved and shows 0.00 per hour over his three
    // lessons.
    Database().execute("UPDATE Teacher SET payBasis = 1, payRate = 4000 WHERE oid = ?",
                       {substitute.oid});
    Database().commit();
    TTeacherPayForm w(nullptr);
    ShowActive(w);
    w.fromDate->setDate(QDate(2026, 3, 1));
    w.toDate->setDate(QDate(2026, 3, 31));
    Command(&w, Qt::Key_F2);
    QCOMPARE(Column(w.grid, 1), (QStringList{"陳大文", "李小明", ""}));
    QCOMPARE(Column(w.grid, 2), (QStringList{"每小時 0.00", "學費 40.00%", "總數:"}));
    QCOMPARE(Column(w.grid, 3), (QStringList{"3", "1", "4"}));
    QCOMPARE(Column(w.grid, 6), (QStringList{"0.00", "60.00", "60.00"}));
    // Opens the pay sheet of row 2, 李小明: one lesson of 150.00, paid 60.00, then the total row.
    w.gridDblClick(2);
    QCOMPARE(Column(w.grid, 4), (QStringList{"150.00", "150.00"}));
    QCOMPARE(Column(w.grid, 5), (QStringList{"60.00", "60.00"}));
}

void TestFeesWindows::studentWithPaymentsIsNotDeleted() {
    FreshDatabase fresh;
    const Reference<Student> paid = AddStudent(4, "王五");
    Database().commit();
    FeesStore().recordPayment(PaymentEntry{paid, At(2026, 3, 5), "10", "現金", ""});
    TStudentListForm w(nullptr);
    ShowActive(w);
    w.grid->setRow(1);
    ModalScript s;
    // Dismisses the refusal message.
    s.ok();
    Command(&w, Qt::Key_F4);
    QCOMPARE(s.messages, QStringList{"這學生有繳費記錄, 不能刪除."});
    // The student is still there after the refused delete.
    QCOMPARE(Database().scalar("SELECT count(*) FROM Student").toInt(), 1);
    Database().commit();
}

void TestFeesWindows::teacherFormPayRow_data() {
    QTest::addColumn<int>("basis");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("stored");
    // The stored rate is in hundredths: 150.5 per hour is 15050, and a 40 share is 4000. An empty
    // field stores 0. Chinese numerals and negative rates are refused.
    QTest::newRow("per hour") << 0 << "150.5" << true << qint64(15050);
    QTest::newRow("share") << 1 << "40" << true << qint64(4000);
    QTest::newRow("empty is none") << 0 << "" << true << qint64(0);
    QTest::newRow("not a number") << 0 << "四十" << false << qint64(0);
    QTest::newRow("negative") << 1 << "-5" << false << qint64(0);
}

// The teacher form's pay row: typed into the record, refused with its own
// message (the record untouched), shown again as stored.
void TestFeesWindows::teacherFormPayRow() {
    QFETCH(int, basis);
    QFETCH(QString, rate);
    QFETCH(bool, ok);
    QFETCH(qint64, stored);
    TTeacherForm form(nullptr);
    form.id->setText("3");
    form.chineseName->setText("陳大文");
    form.payBasis->setCurrentIndex(basis);
    form.payRate->setText(rate);
    ModalScript s;
    if (!ok)
        s.ok();
    Teacher t;
    t.chineseName = "舊";
    // fillRecord answers whether the form was taken. On refusal the record keeps every field, here
    // the old name.
    QCOMPARE(form.fillRecord(t), ok);
    if (!ok) {
        QCOMPARE(s.messages, QStringList{"薪酬錯誤."});
        QCOMPARE(t.chineseName, QString("舊"));
        return;
    }
    QCOMPARE(int(t.payBasis), basis);
    QCOMPARE(t.payRate, stored);
    TTeacherForm again(nullptr);
    // A new form filled from the record shows the basis and the rate as CentsText of the stored
    // value.
    again.fillForm(t);
    QCOMPARE(again.payBasis->currentIndex(), basis);
    QCOMPARE(again.payRate->text(), CentsText(stored));
}

// F8 of the fees window lists who owes at the end of its period; the
// export's message counts the students, not the totals row.
void TestFeesWindows::outstandingOpensAtThePeriodsEnd() {
    FreshDatabase fresh;
    MarchCentre centre;
    const Reference<Student> other = AddStudent(3, "李四");
    // Student 3's only lesson is in April, so they owe nothing at the end of February.
    Attend(AddLesson(centre.c, centre.t1, At(2026, 4, 6, 10), 50, 1), other);
    Database().commit();
    TFeesForm w(nullptr);
    ShowActive(w);
    w.fromDate->setDate(QDate(2026, 2, 1));
    w.toDate->setDate(QDate(2026, 2, 28));
    ModalScript s;
    QDate at;
    QStringList numbers;
    QString written;
    s.then([&](QDialog* d) {
        auto* list = qobject_cast<TOutstandingForm*>(d);
        // The list opens at the fees window's end date. Moving it to 30 April brings in student 3.
        at = list->atDate->date();
        list->atDate->setDate(QDate(2026, 4, 30));
        numbers = Column(list->grid, 0);
        written = QDir(fresh.folder()).filePath("owing");
        QueueFileAnswerForTest(written, "逗號分隔檔案 (*.csv)");
        list->exportActionExecute();
        return int(QDialog::Rejected);
    });
    s.no();
    Command(&w, Qt::Key_F8);
    QCOMPARE(at, QDate(2026, 2, 28));
    QCOMPARE(numbers, (QStringList{"7", "3", ""}));
    // The list has three rows, counting the totals row, but the message says 2. s.no() declines
    // opening the file.
    QCOMPARE(s.messages, QStringList{"2 個資料已成功輸出到" + written + ".csv, 開啟嗎?"});
}

// The charging rules are the centre's: the fees window shows the ones in
// force, as the balance follows them, and has nothing to change them with.
void TestFeesWindows::chargingRulesAreShownNotChanged() {
    FreshDatabase fresh;
    MarchCentre centre;
    TFeesForm w(nullptr);
    ShowMarch(w, centre.s);
    QCOMPARE(w.chargingRules->text(), QString("收費規則: 缺席收費, 請假不收費"));
    QCOMPARE(w.balanceLabel->text(), QString("結欠: 320.00"));
    // There is no checkbox in the window to change the rules with.
    QVERIFY(w.findChildren<QCheckBox*>().isEmpty());

    ChargingRules rules;
    rules.chargeAbsent = false;
    rules.chargeLeave = true;
    // Absent no longer charged, leave charged: 200 + 180 = 380.00 for a form opened afterwards.
    FeesStore().setChargingRules(rules);
    TFeesForm again(nullptr);
    ShowMarch(again, centre.s);
    QCOMPARE(again.chargingRules->text(), QString("收費規則: 缺席不收費, 請假收費"));
    QCOMPARE(again.balanceLabel->text(), QString("結欠: 380.00"));
}

// In the payment grid only the amount is a figure: its heading stands
// right, the texts' headings left, as their cells.
void TestFeesWindows::paymentHeadingsStandOverTheirCells() {
    FreshDatabase fresh;
    MarchCentre centre;
    const PaymentEntry paid{centre.s, At(2026, 3, 5), "100", "支票", "三月"};
    FeesStore().recordPayment(paid);
    TFeesForm w(nullptr);
    ShowMarch(w, centre.s);
    QAbstractItemModel* model = w.paymentGrid->model();
    QStringList alignments;
    for (int c = 0; c < w.paymentGrid->colCount(); ++c) {
        const int a = model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        alignments << ((a & Qt::AlignRight) ? "right" : "left");
    }
    // Only column 2, the amount, is right-aligned.
    QCOMPARE(alignments,
             (QStringList{"left", "left", "right", "left", "left", "left", "left", "left"}));
}

// Hours and amounts carry two decimals, whole hours and zero included.
void TestFeesWindows::figuresHaveTwoDecimals() {
    FreshDatabase fresh;
    MarchCentre centre;
    TFeesForm w(nullptr);
    ShowMarch(w, centre.s);
    QCOMPARE(Column(w.grid, 3), (QStringList{"", "2.00", "1.50", ""}));
    TTeacherPayForm pay(nullptr);
    ShowActive(pay);
    pay.fromDate->setDate(QDate(2026, 3, 1));
    pay.toDate->setDate(QDate(2026, 3, 31));
    Command(&pay, Qt::Key_F2);
    // 2 + 1.5 + 2 = 5.50 hours for 陳大文, the leave lesson included.
    QCOMPARE(Column(pay.grid, 4), (QStringList{"5.50", "5.50"}));
    // Enter on the teacher's row opens the pay sheet, as a double-click.
    pay.grid->setFocus();
    pay.grid->setRow(1);
    QTest::keyClick(pay.grid, Qt::Key_Return);
    // The sheet lists the three lessons' hours and their 5.50 total.
    QCOMPARE(Column(pay.grid, 2), (QStringList{"2.00", "1.50", "2.00", "5.50"}));
}

// Another desk's payments, voids and charging rules show as they are
// heard, the selected receipt kept.
void TestFeesWindows::followsOtherDesksKeepingTheSelection() {
    FreshDatabase fresh;
    MarchCentre centre;
    FeesStore().recordPayment({centre.s, At(2026, 3, 5), "100", "現金", ""});
    FeesStore().recordPayment({centre.s, At(2026, 3, 6), "20", "現金", ""});
    TFeesForm w(nullptr);
    ShowMarch(w, centre.s);
    w.paymentGrid->setRow(2);
    QCOMPARE(w.balanceLabel->text(), QString("結欠: 200.00"));

    // Gets receipt 000003 but is dated 1 March, so it is listed first. 320 − 100 − 20 − 50 =
    // 150.00.
    const RecordedPayment earlier =
        FeesStore().recordPayment({centre.s, At(2026, 3, 1), "50", "現金", ""});
    // The signal stands in for another desk's change reaching this window. The selected row
    // follows receipt 000002 and does not stay on its row number.
    emit OtherDesks::instance().changed();
    QCOMPARE(Column(w.paymentGrid, 0), (QStringList{"000003", "000001", "000002"}));
    QCOMPARE(w.paymentGrid->cell(0, w.paymentGrid->row()), QString("000002"));
    QCOMPARE(w.balanceLabel->text(), QString("結欠: 150.00"));

    // Voiding it puts the 50 back, and not charging absence takes off 120: 320 − 120 − 100 − 20 =
    // 80.00.
    QCOMPARE(FeesStore().voidPayment(earlier.ref, "重複"), QString());
    ChargingRules rules;
    rules.chargeAbsent = false;
    FeesStore().setChargingRules(rules);
    emit OtherDesks::instance().changed();
    QCOMPARE(Column(w.paymentGrid, 6), (QStringList{"已作廢: 重複", "", ""}));
    QCOMPARE(w.chargingRules->text(), QString("收費規則: 缺席不收費, 請假不收費"));
    QCOMPARE(w.balanceLabel->text(), QString("結欠: 80.00"));
    QCOMPARE(w.paymentGrid->cell(0, w.paymentGrid->row()), QString("000002"));
}

// While the payment form is open another desk takes a payment of the same
// student: the save is refused naming it, the window shows it, the form
// comes back as typed, and a second save takes the payment knowingly.
void TestFeesWindows::paymentOverAnotherDesksPaymentIsRefused() {
    FreshDatabase fresh;
    MarchCentre centre;
    TFeesForm w(nullptr);
    ShowMarch(w, centre.s);
    ModalScript s;
    QString shownAgain;
    QStringList behind;
    s.then([&](QDialog* d) {
         // Records the other desk's payment before typing, so the save meets a payment made after
         // the form opened.
         FeesStore().recordPayment({centre.s, At(2026, 3, 19), "300", "轉數快", ""});
         return TypePayment("300")(d);
     })
        .then([&](QDialog*) {
            // Read while the refusal message is open: the window already lists the other desk's
            // 300.00.
            behind = Column(w.paymentGrid, 2);
            return int(QDialog::Accepted);
        })
        .then(TypePayment("300", &shownAgain))
        .then([](QDialog*) { return int(QDialog::Rejected); });
    Command(&w, Qt::Key_F3);
    QCOMPARE(s.pending(), 0);
    QCOMPARE(s.messages.size(), 1);
    QVERIFY2(s.messages[0].startsWith("另一部電腦在這表格開啟後已更改了 7 張三 的付款:\n"
                                      "收據 000001 HK$300.00 (2026/03/19) 新記錄\n"
                                      "你的付款沒有儲存."),
             qPrintable(s.messages[0]));
    QCOMPARE(behind, QStringList{"300.00"});
    QCOMPARE(shownAgain, QString("300"));
    QCOMPARE(Column(w.paymentGrid, 0), (QStringList{"000001", "000002"}));
}

QTEST_MAIN(TestFeesWindows)
#include "tst_feeswindows.moc"
