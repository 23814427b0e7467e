// The audit window over a small trail: two members' adds, changes, a
// payment, a void allowed by the owner and a delete; each filter narrows
// the list, 核對 finds an entry changed behind the program's back, and the
// history buttons of the student form and the fees window open the
// record's own entries.
#include "Audithook.h"
#include "Stringgrid.h"
#include "Testsupport.h"

#include "Actor.h"
#include "Auditstore.h"
#include "Clock.h"
#include "Feesstore.h"
#include "Filedialogs.h"
#include "Peoplestore.h"
#include "Recordfixtures.h"
#include "Settingsstore.h"
#include "Staffdesk.h"
#include "Staffsession.h"
#include "Staffstore.h"
#include "Tauditform.h"
#include "Tfeesform.h"
#include "Tprintpreviewform.h"
#include "Tstudentform.h"
#include "Tstudentlistform.h"
#include "Windowhooks.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <SQLiteCpp/Database.h>

namespace {

// The trail of four days in December 2026. 1st: the owner 陳老闆 turns
// accounts on, adds the clerk 李文員 and the student 陳大文. 2nd: the clerk
// renames him 陳小文 and takes a payment. 3rd: the clerk voids it with
// the owner's override. 4th: the owner adds 李四 and deletes him. The
// owner is logged in at the end.
struct TrailFixture {
    // The student both trail members touched, kept so tests can filter on its oid and open its
    // history.
    Reference<Student> student;
    Reference<Payment> payment;
    // The oid of the student added and deleted on the 4th; only the number is kept because the
    // record is gone once the fixture ends.
    qint64 removed = 0;

    // Each step sets the clock first so its entries carry that day's time. Every test builds a
    // FreshDatabase before this, so the trail starts empty.
    TrailFixture() {
        SettingsStore().saveCentreName("星光補習社");
        SetClockForTest(At(2026, 12, 1, 9));
        // An empty result means success; qFatal stops the whole run, since every later check would
        // read a broken trail.
        if (!StaffStore().turnOn("陳老闆", "boss", OwnerPassword).isEmpty())
            qFatal("turning accounts on");
        Staff clerk;
        clerk.name = "李文員";
        clerk.login = "clerk";
        clerk.kind = static_cast<qint8>(StaffKind::Clerk);
        if (!StaffStore().add(clerk, ClerkPassword).isEmpty())
            qFatal("adding the clerk");
        // No one has logged in yet, but the tests credit this add to boss, so turning accounts on
        // leaves the owner as the acting member.
        student = PeopleStore().add(MakePerson<Student>(7, "陳大文")).ref;

        SetClockForTest(At(2026, 12, 2, 10));
        // From here the clerk's entries (login, change, payment) all fall on the 2nd.
        LogInAs("clerk");
        PeopleStore().change(student, MakePerson<Student>(7, "陳小文"));
        // The amount goes in as the text "300"; the window later shows it as 300.00.
        payment =
            FeesStore().recordPayment({student, At(2026, 12, 2), "300", "現金", QString()}).ref;

        SetClockForTest(At(2026, 12, 3, 11));
        // Checking the owner's password does not log the clerk out, so the void below is still the
        // clerk's act.
        const LogInResult owner = StaffStore().checkOwner("boss", OwnerPassword);
        {
            // The scope lets the clerk void for as long as the block lasts; the entry names the
            // clerk as member and boss in the 授權 column.
            OverrideScope allowed(owner.member.record, OwnerPassword, Act::VoidPayment);
            FeesStore().voidPayment(payment, "收錯");
        }

        SetClockForTest(At(2026, 12, 4, 12));
        LogInAs("boss");
        const auto other = PeopleStore().add(MakePerson<Student>(8, "李四")).ref;
        removed = other.oid;
        PeopleStore().remove(other);
        // The clock moves past the last entry, so tests that open windows act on a day with no
        // entries of their own.
        SetClockForTest(At(2026, 12, 5, 8));
    }
};

// The rows of the list as "工作 記錄 職員/授權".
QStringList rowsOf(const TAuditForm& w) {
    QStringList rows;
    // Row 0 is the heading, alone when nothing matches.
    for (int r = 1; r < w.grid->rowCount(); ++r) {
        // Column 1 is the member and column 2 the one who authorised, joined as "clerk/boss" when
        // both are there.
        QString who = w.grid->cell(1, r);
        if (!w.grid->cell(2, r).isEmpty())
            who += "/" + w.grid->cell(2, r);
        QStringList parts{w.grid->cell(4, r), w.grid->cell(5, r), who};
        // Entries with no record, such as a login or an override, drop the empty part, giving "登入
        // clerk" rather than a doubled space.
        parts.removeAll(QString());
        rows << parts.join(' ');
    }
    return rows;
}

// Picks a filter by its shown text; QVERIFY2 names the text when the box has no such item.
void choose(QComboBox* box, const QString& text) {
    const int at = box->findText(text);
    QVERIFY2(at >= 0, qPrintable(text));
    box->setCurrentIndex(at);
}

} // namespace

class TestAuditWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ConnectAuditWindow(); }
    void cleanup();
    void listsTheTrailWithItsColumns();
    void filtersNarrowTheList_data();
    void filtersNarrowTheList();
    void accountsOffSaysThereIsNoTrail();
    void clerkNeedsTheOwnerForTheWindow();
    void checkFindsAnEntryChangedBehindTheProgram_data();
    void checkFindsAnEntryChangedBehindTheProgram();
    void printAndExportCarryTheList();
    void studentFormHistoryOpensItsEntries();
    void feesWindowHistoryOpensThePaymentsEntries();
};

// Clears the test clock and ends the session, so no test inherits the last one's time or member.
void TestAuditWindow::cleanup() {
    SetClockForTest(0);
    StaffSession::EndMember();
}

void TestAuditWindow::listsTheTrailWithItsColumns() {
    FreshDatabase fresh;
    TrailFixture trail;
    TAuditForm w(nullptr);
    // Turning the period off lists the whole trail; the clock is on the 5th, where nothing
    // happened.
    w.periodCheck->setChecked(false);
    QCOMPARE(w.grid->cell(0, 0), QString("時間"));
    QCOMPARE(w.grid->rowTexts(0),
             (QStringList{"時間", "職員", "授權", "電腦", "工作", "記錄", "內容"}));
    // All eleven entries the fixture leaves, heading excluded.
    QCOMPARE(rowsOf(w).size(), 11);
    // RowWith looks for the text in the given column; any match is above 0 because row 0 is the
    // heading.
    const int change = RowWith(w.grid, 4, "修改");
    QVERIFY(change > 0);
    // Times show to the second, the clock having been set to 10:00 for the change.
    QCOMPARE(w.grid->cell(0, change), QString("2026/12/02 10:00:00"));
    QCOMPARE(w.grid->cell(1, change), QString("clerk"));
    QCOMPARE(w.grid->cell(3, change), ComputerName());
    // The record column reads the table's name and the record's oid.
    QCOMPARE(w.grid->cell(5, change), "學生 " + QString::number(trail.student.oid));
    QVERIFY2(w.grid->cell(6, change).contains("名稱: 陳大文 → 陳小文"),
             qPrintable(w.grid->cell(6, change)));
    // A record added shows the fields that hold something.
    const int added = RowWith(w.grid, 5, "學生 " + QString::number(trail.student.oid));
    QVERIFY2(w.grid->cell(6, added).contains("名稱: 陳大文") &&
                 !w.grid->cell(6, added).contains("電話一"),
             qPrintable(w.grid->cell(6, added)));
    // A payment in the forms' words: dollars, a date, its handler.
    const QString paid = w.grid->cell(6, RowWith(w.grid, 4, "收款"));
    // The handler shows the clerk's name rather than the login, and the amount gains two decimals.
    for (const char* part : {"金額: 300.00", "日期: 2026/12/02", "經手人: 李文員"})
        QVERIFY2(paid.contains(part), qPrintable(paid));
    // Inner fields such as oids stay out of the text.
    QVERIFY2(!paid.contains("oid"), qPrintable(paid));
    const int voided = RowWith(w.grid, 4, "作廢");
    QVERIFY2(w.grid->cell(6, voided).contains("作廢: 否 → 是"),
             qPrintable(w.grid->cell(6, voided)));
    // The void is the clerk's act; the owner appears only as the one who allowed it.
    QCOMPARE(w.grid->cell(1, voided), QString("clerk"));
    QCOMPARE(w.grid->cell(2, voided), QString("boss"));
    // The count leaves out the heading row.
    QCOMPARE(w.countLabel->text(), QString("共 %1 項").arg(w.grid->rowCount() - 1));
    // The notice stays empty while accounts are on.
    QVERIFY(w.notice->text().isEmpty());
}

// Each row sets every filter; "全部" leaves a filter open and an empty from-date turns the period
// off.
void TestAuditWindow::filtersNarrowTheList_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("till");
    QTest::addColumn<QString>("staff");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("record"); // "student", "removed", "payment" or ""
    QTest::addColumn<QStringList>("rows");
    // Rows come oldest first; the 2nd holds the clerk's login, change and payment.
    QTest::addRow("one day") << "2026-12-02"
                             << "2026-12-02"
                             << "全部"
                             << "全部"
                             << "全部"
                             << ""
                             << QStringList{"登入 clerk", "修改 學生 %s clerk",
                                            "收款 付款 %p clerk"};
    QTest::addRow("the clerk's changes") << ""
                                         << ""
                                         << "clerk"
                                         << "修改"
                                         << "全部"
                                         << "" << QStringList{"修改 學生 %s clerk"};
    QTest::addRow("payments") << ""
                              << ""
                              << "全部"
                              << "收款"
                              << "全部"
                              << "" << QStringList{"收款 付款 %p clerk"};
    QTest::addRow("voids name the owner") << ""
                                          << ""
                                          << "全部"
                                          << "作廢"
                                          << "全部"
                                          << "" << QStringList{"作廢 付款 %p clerk/boss"};
    // The override entry has no record, so its row is the act and the two members only.
    QTest::addRow("overrides") << ""
                               << ""
                               << "全部"
                               << "授權"
                               << "全部"
                               << "" << QStringList{"授權 clerk/boss"};
    QTest::addRow("deletes") << ""
                             << ""
                             << "全部"
                             << "刪除"
                             << "全部"
                             << "" << QStringList{"刪除 學生 %r boss"};
    // The deleted student's add and delete still show; the trail keeps entries of records that are
    // gone.
    QTest::addRow("students") << ""
                              << ""
                              << "全部"
                              << "全部"
                              << "學生"
                              << ""
                              << QStringList{"新增 學生 %s boss", "修改 學生 %s clerk",
                                             "新增 學生 %r boss", "刪除 學生 %r boss"};
    // The record filter leaves only the kept student's two entries.
    QTest::addRow("one student") << ""
                                 << ""
                                 << "全部"
                                 << "全部"
                                 << "學生"
                                 << "student"
                                 << QStringList{"新增 學生 %s boss", "修改 學生 %s clerk"};
    QTest::addRow("the owner's adds on the 4th") << "2026-12-04"
                                                 << "2026-12-04"
                                                 << "boss"
                                                 << "新增"
                                                 << "全部"
                                                 << "" << QStringList{"新增 學生 %r boss"};
    // The clerk did nothing on the 4th, so the list is left with its heading alone.
    QTest::addRow("nothing") << "2026-12-04"
                             << "2026-12-04"
                             << "clerk"
                             << "全部"
                             << "全部"
                             << "" << QStringList{};
}

void TestAuditWindow::filtersNarrowTheList() {
    QFETCH(QString, from);
    QFETCH(QString, till);
    QFETCH(QString, staff);
    QFETCH(QString, kind);
    QFETCH(QString, table);
    QFETCH(QString, record);
    QFETCH(QStringList, rows);
    FreshDatabase fresh;
    TrailFixture trail;
    TAuditForm w(nullptr);
    ShowActive(w);
    // The period is turned on only when a row gives dates, so the other rows see the whole trail.
    w.periodCheck->setChecked(!from.isEmpty());
    if (!from.isEmpty()) {
        w.fromDate->setDate(QDate::fromString(from, Qt::ISODate));
        w.toDate->setDate(QDate::fromString(till, Qt::ISODate));
    }
    // The combo boxes narrow the list as they change; no key is pressed after them.
    choose(w.staffBox, staff);
    choose(w.kindBox, kind);
    choose(w.tableBox, table);
    const qint64 oid = record == "student"   ? trail.student.oid
                       : record == "removed" ? trail.removed
                       : record == "payment" ? trail.payment.oid
                                             : 0;
    // The record filter is used only when the row names a record; the oid is typed and F2 pressed
    // so the list is taken again with it.
    if (oid) {
        w.recordBox->setText(QString::number(oid));
        PressKey(&w, Qt::Key_F2);
    }
    QStringList expected;
    // Each row is taken by value so the placeholders are replaced in a copy.
    for (QString row : rows)
        expected << row.replace("%s", QString::number(trail.student.oid))
                        .replace("%r", QString::number(trail.removed))
                        .replace("%p", QString::number(trail.payment.oid));
    QCOMPARE(rowsOf(w), expected);
    // With no rows the count label gives the no-data text instead of a count.
    if (expected.isEmpty())
        QCOMPARE(w.countLabel->text(), QString("沒有資料."));
}

// With accounts off nothing is kept: the window says so plainly.
void TestAuditWindow::accountsOffSaysThereIsNoTrail() {
    FreshDatabase fresh;
    // The session starts without accounts ever turned on, so adding the student leaves no entry.
    StaffSession::Begin();
    AddStudent(1, "陳大文");
    TAuditForm w(nullptr);
    w.periodCheck->setChecked(false);
    // Only the heading row is there.
    QCOMPARE(w.grid->rowCount(), 1);
    QCOMPARE(w.countLabel->text(), QString("沒有資料."));
    QVERIFY2(w.notice->text().contains("職員帳戶未啟用"), qPrintable(w.notice->text()));
}

// A clerk meets the owner's override first: cancelled, or with a wrong
// password, the trail stays shut; with the owner's password it opens.
void TestAuditWindow::clerkNeedsTheOwnerForTheWindow() {
    FreshDatabase fresh;
    TrailFixture trail;
    LogInAs("clerk");
    {
        // The script types a wrong password, accepts the message box, then cancels the override
        // with Escape.
        ModalScript s;
        s.then(TypeLogIn("boss", "wrong-password")).ok().then(EscapeStep());
        ShowAuditTrail(nullptr);
        // The one message seen is the wrong-password text, and the audit form never opens.
        QCOMPARE(s.messages, QStringList{StaffText::WrongPassword});
        QCOMPARE(s.shown.first(), QString("TOverrideForm"));
        QVERIFY(!s.shown.contains("TAuditForm"));
    }
    ModalScript s;
    QStringList listed;
    // The step reads the heading of the audit form, closes it and reports whether the dialog
    // really was that form.
    s.then(TypeLogIn("boss", OwnerPassword)).then([&](QDialog* d) {
        auto* w = qobject_cast<TAuditForm*>(d);
        if (w)
            listed = w->grid->rowTexts(0);
        d->reject();
        return w != nullptr;
    });
    ShowAuditTrail(nullptr);
    QCOMPARE(s.shown, (QStringList{"TOverrideForm", "TAuditForm"}));
    QCOMPARE(listed.value(0), QString("時間"));
    // The owner's allowance lasted only while the window was open.
    QVERIFY(!StaffSession::May(Act::ReadAudit)); // the override ended with the window
}

void TestAuditWindow::checkFindsAnEntryChangedBehindTheProgram_data() {
    QTest::addColumn<QString>("tampering");
    QTest::addColumn<QString>("finding"); // %p: the oid of the payment's entry
    // Rewriting the clerk's change must be reported with its time, member and act.
    QTest::addRow("a change rewritten")
        << "UPDATE Audit SET after = replace(after, '陳小文', '王五') "
           "WHERE act = 'change' AND tableName = 'Student'"
        << "第 %c 項 (2026/12/02 10:00 clerk 修改) 已被改動.";
    // Deleting the payment's add must be reported by its oid alone.
    QTest::addRow("a payment taken out")
        << "DELETE FROM Audit WHERE act = 'add' AND tableName = 'Payment'"
        << "第 %p 項已被刪除.";
}

// 核對 on a sound trail says so; after an entry was changed or taken out
// with another program (as sqlite3 would), it names that entry.
void TestAuditWindow::checkFindsAnEntryChangedBehindTheProgram() {
    // Only a local file can be changed behind the program's back here.
    if (OnTestServer())
        QSKIP("a server keeps its own trail");
    QFETCH(QString, tampering);
    QFETCH(QString, finding);
    FreshDatabase fresh;
    TrailFixture trail;
    // Finds the oid of the entry with this act and table.
    const auto entryOf = [](const char* act, const char* table) {
        return Database()
            .scalar("SELECT oid FROM Audit WHERE act = ? AND tableName = ?", {act, table})
            .toString();
    };
    // Both oids are read before tampering, since once the payment's entry is deleted its oid can
    // no longer be looked up.
    finding.replace("%c", entryOf("change", "Student")).replace("%p", entryOf("add", "Payment"));
    // Committing makes the trail visible to the second connection opened below.
    Database().commit();
    {
        TAuditForm w(nullptr);
        ShowActive(w);
        ModalScript s;
        s.ok();
        PressKey(&w, Qt::Key_F3);
        // A sound trail gives the single all-clear message.
        QCOMPARE(s.messages, QStringList{"記錄完整."});
    }
    const QString file = Database().filePath();
    // The program's connection is closed so the other connection writes the file alone.
    Database().close();
    {
        SQLite::Database other(file.toStdString(), SQLite::OPEN_READWRITE);
        // The tampering must touch exactly one row.
        QCOMPARE(other.exec(tampering.toStdString()), 1);
    }
    // The program opens the changed file again, as it would on its next start.
    QVERIFY2(Database().open("Tavelin"), qPrintable(Database().lastError()));
    TAuditForm w(nullptr);
    ShowActive(w);
    ModalScript s;
    s.ok();
    PressKey(&w, Qt::Key_F3);
    // One changed or deleted entry gives a count of 1 and that entry's finding on the next line.
    QCOMPARE(s.messages, QStringList{"稽核記錄有 1 處被改動或刪除:\n" + finding});
}

void TestAuditWindow::printAndExportCarryTheList() {
    FreshDatabase fresh;
    TrailFixture trail;
    TAuditForm w(nullptr);
    ShowActive(w);
    w.fromDate->setDate(QDate(2026, 12, 2));
    w.toDate->setDate(QDate(2026, 12, 3));
    // The print titles and the export follow these filters.
    choose(w.staffBox, "clerk");
    ModalScript s;
    QStringList titles;
    QStringList printed;
    // The preview step records the page titles and the first page's texts, then closes without
    // printing.
    s.then([&](QDialog* d) {
        auto* preview = qobject_cast<TPrintPreviewForm*>(d);
        titles = preview->titles();
        printed = preview->surface().texts(1);
        return int(QDialog::Rejected);
    });
    // F11 opens the print preview.
    PressKey(&w, Qt::Key_F11);
    QCOMPARE(titles.value(1), QString("稽核記錄"));
    // The second title line repeats the period and the member chosen.
    QCOMPARE(titles.value(2), QString("由 2026/12/02 至 2026/12/03  職員: clerk"));
    // The clerk's void on the 3rd is printed with the owner who allowed it.
    QVERIFY2(printed.contains("作廢") && printed.contains("boss"), qPrintable(printed.join("|")));
    // The page gets narrower columns; the window keeps its own.
    QCOMPARE(w.grid->colWidth(6), 720);

    const QString file = QDir(fresh.folder()).filePath("trail.csv");
    // The file dialog is answered with this path, so the export needs no user.
    QueueFileAnswerForTest(file);
    s.no();
    // F5 writes the list as CSV.
    PressKey(&w, Qt::Key_F5);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    // A leading byte-order mark, when written, is dropped before comparing.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Lines end in CR LF; skipping empty parts drops the last line's ending.
    const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QString("時間,職員,授權,電腦,工作,記錄,內容"));
    // One heading line plus one line for each listed entry matches the grid's row count.
    QCOMPARE(lines.size(), w.grid->rowCount());
    // The last entry in the period carries both the clerk and the owner.
    QVERIFY2(lines.last().contains(",clerk,boss,"), qPrintable(lines.last()));
}

// The form of a stored student, opened from the list, shows that
// student's entries; a new student's form has no history to show.
void TestAuditWindow::studentFormHistoryOpensItsEntries() {
    FreshDatabase fresh;
    TrailFixture trail;
    {
        TStudentForm blank(nullptr);
        ShowActive(blank);
        // A student not yet stored has no entries, so its history action is off.
        QVERIFY(!blank.historyAction->isEnabled());
    }
    TStudentListForm list(nullptr);
    ShowActive(list);
    // Column 1 holds the number the fixture gave the student, 7.
    list.grid->setRow(RowWith(list.grid, 1, "7"));
    ModalScript s;
    QString button;
    QStringList rows;
    QString title;
    // In the student form the step reads the button's text, opens the history with F6 and then
    // closes the form with Escape.
    s.keys([&](QDialog* form) {
         button = form->findChild<QPushButton*>("historyButton")->text();
         PressKey(form, Qt::Key_F6);
         PressKey(form, Qt::Key_Escape);
     }).then([&](QDialog* d) {
        auto* audit = qobject_cast<TAuditForm*>(d);
        rows = rowsOf(*audit);
        title = audit->windowTitle();
        return int(QDialog::Rejected);
    });
    QApplication::setActiveWindow(&list);
    // F3 in the list opens the chosen student's form, where the script above runs.
    PressKey(&list, Qt::Key_F3);
    // Both script steps ran, so the history really opened.
    QCOMPARE(s.pending(), 0);
    QCOMPARE(button, QString("記錄 F6"));
    const QString name = "學生 " + QString::number(trail.student.oid);
    QCOMPARE(title, "稽核記錄 - " + name);
    // Only this student's add and change appear, not those of the student deleted later.
    QCOMPARE(rows, (QStringList{"新增 " + name + " boss", "修改 " + name + " clerk"}));
}

void TestAuditWindow::feesWindowHistoryOpensThePaymentsEntries() {
    FreshDatabase fresh;
    TrailFixture trail;
    TFeesForm w(nullptr);
    ShowActive(w);
    // The fees window shows the student's payments, the voided one included.
    w.showStudent(trail.student);
    w.paymentGrid->setRow(1);
    // Column 7 shows the handler by name.
    QCOMPARE(w.paymentGrid->cell(7, 1), QString("李文員"));
    ModalScript s;
    QStringList rows;
    s.then([&](QDialog* d) {
        rows = rowsOf(*qobject_cast<TAuditForm*>(d));
        return int(QDialog::Rejected);
    });
    QApplication::setActiveWindow(&w);
    // Shift+F6 opens the chosen payment's own entries.
    PressKey(&w, Qt::Key_F6, Qt::ShiftModifier);
    QCOMPARE(s.pending(), 0);
    const QString name = "付款 " + QString::number(trail.payment.oid);
    // The payment's taking and its void, the void naming the owner who allowed it.
    QCOMPARE(rows, (QStringList{"收款 " + name + " clerk", "作廢 " + name + " clerk/boss"}));
}

QTEST_MAIN(TestAuditWindow)
#include "tst_auditwindow.moc"
