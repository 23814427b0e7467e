// Statements and reminders as printed: the FPS code read back from the
// rendered page (zbarimg) field by field, the lines in date order with the
// store's running balance, the student and the period on every page, the
// reminder's amount, and the exported file that says whose it is and for
// when.
#include "Emvfields.h"
#include "Reportfixture.h"
#include "Testsupport.h"

#include "Exportfiles.h"
#include "Feesstore.h"
#include "Filedialogs.h"
#include "Fpspayload.h"
#include "Pagesurface.h"
#include "Settingsstore.h"
#include "Statementprint.h"
#include "Tfeesform.h"
#include "Windowhooks.h"
#include "Writetransaction.h"

#include "Clock.h"

#include <QDateTimeEdit>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QtTest>

namespace {

// One step before the first moment of April, so a period from 1 March to this value takes in every
// March lesson and payment, including one at 17:00 on the 31st, and nothing of April.
dbDateTime endOfMarch() {
    return At(2026, 4, 1) - 1;
}

// A student with March 2026 lessons: 100/h × 2 present and 80/h × 1.5
// absent (charged by default): 320.00 owed at the month's end.
struct Fixture {
    // Made by the constructor. Tests add lessons with t and c, and take payments and statements
    // with s.
    Reference<Teacher> t;
    Reference<Student> s;
    Reference<Course> c;
    // The centre details are saved first, so the statement's heading, bank and FPS block come from
    // them. An empty fps leaves the centre without an identifier. The charges are 2 × 100 = 200
    // for the present lesson plus 1.5 × 80 = 120 for the absent one, 320.00 in all. The clock is
    // set to 20 March, noon.
    explicit Fixture(const QString& fps = QString(), const QString& bank = "匯豐銀行") {
        CentreDetails details;
        details.name = "星光補習社";
        details.fpsIdentifier = fps;
        details.bank = bank;
        SettingsStore().saveCentreDetails(details);
        t = AddTeacher(1, "陳大文");
        s = AddStudent(7, "張三");
        c = AddCourse("E1", "英文", t, {s});
        Attend(AddLesson(c, t, At(2026, 3, 2, 10), 100, 2), s, Present);
        Attend(AddLesson(c, t, At(2026, 3, 9, 10), 80, 1.5f), s, Absent);
        Database().commit();
        SetClockForTest(At(2026, 3, 20, 12));
    }
    // The whole of March: from 00:00 on the 1st to endOfMarch().
    FeeStatement march() const { return FeesStore().statement(s, At(2026, 3, 1), endOfMarch()); }
};

// The payment is in cash with no reference. QVERIFY returns only from this helper on failure, so
// the calling test goes on and must not rely on the payment being there.
void pay(Reference<Student> s, dbDateTime when, const QString& amount) {
    PaymentEntry e{s, when, amount, "現金", QString()};
    QVERIFY(FeesStore().recordPayment(e).refusal.isEmpty());
}

// The page the FPS block is on, 0 for none.
int pageWithCode(const PageSurface& surface) {
    // Pages count from 1. The FPS block is found by its heading text, not by its image.
    for (int page = 1; page <= surface.pageCount(); ++page)
        if (surface.texts(page).contains("轉數快 (FPS) 付款"))
            return page;
    return 0;
}

// Renders the page at three times its size, as a scanner of a printed
// sheet sees it, and reads its QR code with zbarimg; empty when none.
QString decodedCode(const PageSurface& surface, int page) {
    // Three times the surface's pixel size, so the QR modules are large enough for zbarimg to
    // read.
    const double scale = 3;
    QImage image(
        QSize(int(surface.pageWidthPixels() * scale), int(surface.pageHeightPixels() * scale)),
        QImage::Format_RGB32);
    // A QImage made from a size holds undefined pixels, so it is filled white first; the code
    // needs a light ground to be found.
    image.fill(Qt::white);
    {
        // The painter is scoped so it finishes drawing before the image is saved.
        QPainter painter(&image);
        painter.scale(scale, scale);
        surface.render(painter, page);
    }
    // The directory and page.png are removed when this function returns, after zbarimg has
    // finished.
    QTemporaryDir dir;
    const QString file = dir.filePath("page.png");
    // A non-empty answer makes a caller that expects no code fail, instead of passing on an empty
    // string.
    if (!image.save(file))
        return "page not saved";
    QProcess zbar;
    // --raw prints only the decoded data, -q drops the summary, and -Sdisable followed by
    // -Sqrcode.enable restricts zbarimg to QR codes.
    zbar.start("zbarimg", {"--raw", "-q", "-Sdisable", "-Sqrcode.enable", file});
    // Waits up to 30 s. A hang yields text that no payload check or empty comparison accepts.
    if (!zbar.waitForFinished(30000))
        return "zbarimg did not finish";
    // trimmed() drops the newline zbarimg puts after each code.
    return QString::fromLatin1(zbar.readAllStandardOutput()).trimmed();
}

// Every text of the pages lies within the sheet.
QString textOutsideThePage(const PageSurface& surface) {
    for (int page = 1; page <= surface.pageCount(); ++page)
        for (const PageItem& item : surface.items(page)) {
            if (item.kind != PageItem::Text)
                continue;
            // The width is measured in the same font the surface draws with. p1 is the anchor, so
            // the left edge depends on the alignment.
            const double width = QFontMetricsF(PageFont(item.font)).horizontalAdvance(item.text);
            double left = item.p1.x();
            // A right-aligned anchor is the text's right end and a centred anchor its middle. A
            // 100 px wide text centred at x = 40 starts at −10 and is reported.
            if (item.align & Qt::AlignRight)
                left -= width;
            else if (item.align & Qt::AlignHCenter)
                left -= width / 2;
            // p1.y() is taken as the top of the text and CharHeight as its height. The first item
            // outside the sheet is returned with its page, so a failed QCOMPARE shows it.
            if (left < 0 || left + width > surface.pageWidthPixels() || item.p1.y() < 0 ||
                item.p1.y() + CharHeight(item.font) > surface.pageHeightPixels())
                return QString("page %1: %2").arg(page).arg(item.text);
        }
    return QString();
}

// Every text box holds its text whole (a text wider than its box would be
// cut at its edge), and no two boxes of one column overlap.
QString textBoxFault(const PageSurface& surface) {
    for (int page = 1; page <= surface.pageCount(); ++page) {
        // Reset on each page, so boxes are compared only within a page.
        QRect previous;
        for (const PageItem& item : surface.items(page)) {
            if (item.kind != PageItem::TextBox)
                continue;
            const double width = QFontMetricsF(PageFont(item.font)).horizontalAdvance(item.text);
            // Leaves a 4 px margin: a 97 px text in a 100 px box counts as cut.
            if (width > item.rect.width() - 4)
                return QString("page %1: %2 is cut").arg(page).arg(item.text);
            // Only consecutive boxes in item order with the same left edge, that is one column,
            // are compared. A column whose boxes are not laid out one after another is not
            // checked.
            if (previous.left() == item.rect.left() && previous.intersects(item.rect))
                return QString("page %1: %2 overlaps the line above").arg(page).arg(item.text);
            previous = item.rect;
        }
    }
    return QString();
}

// Only TextBox items, in the surface's order. Plain Text items such as headings are left out.
QStringList textBoxes(const PageSurface& surface, int page) {
    QStringList out;
    for (const PageItem& item : surface.items(page))
        if (item.kind == PageItem::TextBox)
            out << item.text;
    return out;
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data supplies rows to the slot of the
// same name.
class TestStatementPrint : public QObject {
    Q_OBJECT
private slots:
    void statementCodeReadsBackAsItsBill_data();
    void statementCodeReadsBackAsItsBill();
    void noCodeWithoutIdentifierOrDebt_data();
    void noCodeWithoutIdentifierOrDebt();
    void longStatementNamesStudentAndPeriodOnEveryPage();
    void reminderStatesTheAmountWithItsCode();
    void paymentLinesShowTheirReference();
    void exportedStatementSaysWhoseAndWhen_data();
    void exportedStatementSaysWhoseAndWhen();
};

// The proxy field is the one the identifier goes into: 02 for a 7-digit FPS ID, 03 for a mobile
// written as +852-91234567, and 04 for an e-mail address. The amount is the balance after paid:
// 320 − 0.50 = 319.50, 320 − 20 = 300. In the code it is written "320" or "300", while the page
// prints two decimals.
void TestStatementPrint::statementCodeReadsBackAsItsBill_data() {
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("proxyField");
    QTest::addColumn<QString>("proxy");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("printed");
    QTest::newRow("FPS ID, cents") << "1234567"
                                   << "0.5"
                                   << "02"
                                   << "1234567"
                                   << "319.50"
                                   << "HK$319.50";
    QTest::newRow("mobile, whole") << "9123 4567"
                                   << ""
                                   << "03"
                                   << "+852-91234567"
                                   << "320"
                                   << "HK$320.00";
    QTest::newRow("e-mail") << "pay@star.edu.hk"
                            << "20"
                            << "04"
                            << "pay@star.edu.hk"
                            << "300"
                            << "HK$300.00";
}

void TestStatementPrint::statementCodeReadsBackAsItsBill() {
    QFETCH(QString, identifier);
    QFETCH(QString, paid);
    QFETCH(QString, proxyField);
    QFETCH(QString, proxy);
    QFETCH(QString, amount);
    QFETCH(QString, printed);
    FreshDatabase fresh;
    Fixture centre(identifier);
    // At 09:00 on 20 March, within the period and before the fixture's clock time.
    if (!paid.isEmpty())
        pay(centre.s, At(2026, 3, 20, 9), paid);
    const FeeStatement st = centre.march();
    PageSurface surface;
    // The page is laid out from the centre details as read back from the settings, not from the
    // Fixture's copy.
    LayStatement(surface, ReadStatementCentre(), st);
    const int page = pageWithCode(surface);
    QVERIFY(page > 0);
    const QStringList texts = surface.texts(page);
    QVERIFY2(texts.contains("金額: " + printed), qPrintable(texts.join(" | ")));
    // Student number 7 and the period's year and month, as the reference also placed in the code
    // below.
    QVERIFY(texts.contains("參考編號: 7-202603"));
    QVERIFY(texts.contains("收款銀行: 匯豐銀行"));
    QVERIFY(texts.contains("收款人轉數快: " + proxy));
    const QString code = decodedCode(surface, page);
    // The decoded text is compared against the proxy field, proxy, amount and reference. An empty
    // result means all of them match.
    const QString fault = CheckFpsPayload(code, proxyField, proxy, amount, "7-202603");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(textOutsideThePage(surface), QString());
    // The same statement also renders as a PDF file, checked by its %PDF- header.
    QVERIFY(StatementPdf(ReadStatementCentre(), st).startsWith("%PDF-"));
}

void TestStatementPrint::noCodeWithoutIdentifierOrDebt_data() {
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("notice");
    QTest::newRow("no identifier") << ""
                                   << ""
                                   << "";
    QTest::newRow("paid in full") << "1234567"
                                  << "320"
                                  << "";
    QTest::newRow("in credit") << "1234567"
                               << "400"
                               << "";
    // The settings refuse a landline now; a database may still hold one
    // kept before that rule, and the statement says why it has no code.
    QTest::newRow("a landline") << "2345 6789"
                                << ""
                                << "未能印出轉數快付款碼: " + FpsText::BadIdentifier;
}

void TestStatementPrint::noCodeWithoutIdentifierOrDebt() {
    QFETCH(QString, identifier);
    QFETCH(QString, paid);
    QFETCH(QString, notice);
    FreshDatabase fresh;
    // An identifier that fails FpsIdentifierFault cannot go through the Fixture's settings save.
    // The fixture gets an empty one, and the raw UPDATE then puts the value straight into the
    // Setting row.
    const bool kept = FpsIdentifierFault(identifier).isEmpty();
    Fixture centre(kept ? identifier : QString());
    if (!kept)
        Write(Database(), [&] {
            Database().execute("UPDATE Setting SET value = ? WHERE name = 'centreFpsIdentifier'",
                               {identifier});
        });
    if (!paid.isEmpty())
        pay(centre.s, At(2026, 3, 20, 9), paid);
    PageSurface surface;
    LayStatement(surface, ReadStatementCentre(), centre.march());
    // There is neither an FPS heading on any page nor a QR code on page 1.
    QCOMPARE(pageWithCode(surface), 0);
    QCOMPARE(decodedCode(surface, 1), QString());
    if (!notice.isEmpty())
        QVERIFY2(surface.texts(1).contains(notice), qPrintable(surface.texts(1).join(" | ")));
}

// Sixty-odd lessons and payments between them run over two pages: each page names
// the student and the period; the lines keep the store's date order and
// running balance, and the code sits after the balance due.
void TestStatementPrint::longStatementNamesStudentAndPeriodOnEveryPage() {
    FreshDatabase fresh;
    Fixture centre("1234567");
    // 30 days with two lessons each, added to the fixture's two, give 62 lessons. Each day adds
    // 55.50 + 60 × 1.25 = 75.00 = 130.50.
    for (int day = 1; day <= 30; ++day) {
        Attend(AddLesson(centre.c, centre.t, At(2026, 3, day, 16), 55.5f, 1), centre.s);
        Attend(AddLesson(centre.c, centre.t, At(2026, 3, day, 18), 60, 1.25f), centre.s);
    }
    Database().commit();
    // Five payments of 100, on the 3rd, 10th, 17th, 24th and 31st at 17:00. The last one falls on
    // a day with no lessons.
    for (int day = 3; day <= 31; day += 7)
        pay(centre.s, At(2026, 3, day, 17), "100");
    const FeeStatement st = centre.march();
    const QVector<StatementLine> lines = StatementLines(st);
    // Each charge and each payment gives exactly one line, and the dates never go backwards.
    QCOMPARE(lines.size(), st.charges.size() + st.payments.size());
    for (int i = 1; i < lines.size(); ++i)
        QVERIFY(lines[i - 1].date <= lines[i].date);

    PageSurface surface;
    LayStatement(surface, ReadStatementCentre(), st);
    QVERIFY(surface.pageCount() >= 2);
    QStringList all;
    for (int page = 1; page <= surface.pageCount(); ++page) {
        const QStringList texts = surface.texts(page);
        QVERIFY2(texts.contains("學生: 7 張三"), qPrintable(QString::number(page)));
        QVERIFY(texts.contains("期間: 2026/03/01 至 2026/03/31"));
        QVERIFY(texts.contains(QString("第 %1 頁").arg(page)));
        all += texts;
    }
    // The balances printed, in order: the previous one, one a line, the
    // balance due.
    QStringList balances = {CentsText(st.previousBalance)};
    for (const StatementLine& line : lines)
        balances << CentsText(line.balance);
    balances << CentsText(st.balanceDue);
    // The last line's running balance is the balance due.
    QCOMPARE(lines.last().balance, st.balanceDue);
    int from = 0;
    for (const QString& balance : balances) {
        from = all.indexOf(balance, from);
        QVERIFY2(from >= 0, qPrintable("balance " + balance + " not printed in order"));
        ++from;
    }
    // The code comes on the last page, and after the 結欠: label in text order.
    QCOMPARE(pageWithCode(surface), surface.pageCount());
    QVERIFY(all.indexOf("結欠:") < all.indexOf("轉數快 (FPS) 付款"));
    QCOMPARE(textOutsideThePage(surface), QString());
}

// The fees window's reminders go out with each student's reminder as a
// PDF: the amount owed stated, and the code for that amount.
void TestStatementPrint::reminderStatesTheAmountWithItsCode() {
    FreshDatabase fresh;
    Fixture centre("pay@star.edu.hk");
    // 320.00 − 20.25 leaves 299.75 owing, the amount the reminder and its code state.
    pay(centre.s, At(2026, 3, 5), "20.25");
    QStringList files;
    QVector<QByteArray> pdfs;
    // Replaces sending by collecting each student's attachments, which lets the test see the files
    // F12 produces.
    ConnectMailStudents([&](QWidget*, const QVector<Reference<Student>>& students,
                            const StudentAttachments& attachments, const MailOccasion&) {
        for (Reference<Student> s : students)
            for (const StudentAttachment& a : attachments(s)) {
                files << a.fileName;
                pdfs << a.data;
            }
    });
    TFeesForm w(nullptr);
    ShowActive(w);
    w.fromDate->setDate(QDate(2026, 3, 1));
    w.toDate->setDate(QDate(2026, 3, 31));
    PressKey(&w, Qt::Key_F12);
    // Cleared, because the lambda holds references to locals of this test.
    ConnectMailStudents({});
    // One file only: the student owing, named by number, name and the period's last day.
    QCOMPARE(files, QStringList{"欠款通知 7 張三 2026-03-31.pdf"});
    QVERIFY(pdfs.value(0).startsWith("%PDF-"));

    // A reminder made by hand for 29975 cents owed at the end of March. Its code reference uses
    // the full date, 7-20260331, unlike the statement's 7-202603.
    Reminder reminder{centre.s, 7, "張三", endOfMarch(), 29975, 202603};
    PageSurface surface;
    LayReminder(surface, ReadStatementCentre(), reminder);
    const QStringList texts = surface.texts(1);
    QVERIFY2(texts.contains("欠款金額: HK$299.75"), qPrintable(texts.join(" | ")));
    QVERIFY(texts.contains("金額: HK$299.75"));
    QVERIFY(texts.contains("參考編號: 7-20260331"));
    // Proxy field 04, as the identifier is an e-mail address.
    const QString fault =
        CheckFpsPayload(decodedCode(surface, 1), "04", "pay@star.edu.hk", "299.75", "7-20260331");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(textOutsideThePage(surface), QString());
}

// A payment's line names its cheque's or transfer's reference; a line too
// long for the item column goes on over a second line, the reference kept
// whole with its label, and the lines after it move down.
void TestStatementPrint::paymentLinesShowTheirReference() {
    FreshDatabase fresh;
    Fixture centre("1234567");
    // Receipts are numbered in the order they are recorded: the cheque is 000001, the FPS transfer
    // 000002 and the cash 000003, which has no reference.
    const PaymentEntry cheque{centre.s, At(2026, 3, 5), "100", "支票", QString(), "CHQ 000321"};
    const PaymentEntry fps{centre.s, At(2026, 3, 6), "50",
                           "轉數快", QString(),      "FPS20260306HK0012"};
    const PaymentEntry cash{centre.s, At(2026, 3, 7), "10", "現金", QString()};
    for (const PaymentEntry& e : {cheque, fps, cash})
        QVERIFY(FeesStore().recordPayment(e).refusal.isEmpty());
    const FeeStatement st = centre.march();
    QStringList items;
    for (const QStringList& row : StatementRows(st))
        items << row.value(1);
    QVERIFY2(items.contains("收據 000001 支票 參考編號: CHQ 000321"),
             qPrintable(items.join(" | ")));
    QVERIFY(items.contains("收據 000002 轉數快 參考編號: FPS20260306HK0012"));
    QVERIFY(items.contains("收據 000003 現金"));

    PageSurface surface;
    LayStatement(surface, ReadStatementCentre(), st);
    const QStringList boxes = textBoxes(surface, 1);
    // The FPS line is too long for its box, so the reference goes into a box of its own and the
    // cash line follows it.
    for (const QString line :
         {"收據 000002 轉數快", "參考編號: FPS20260306HK0012", "收據 000003 現金"})
        QVERIFY2(boxes.contains(line), qPrintable(line + " | " + boxes.join(" | ")));
    QCOMPARE(textBoxFault(surface), QString());
    QCOMPARE(textOutsideThePage(surface), QString());
    // The balance due after the payments, as the store has it.
    QCOMPARE(st.balanceDue, qint64(32000 - 16000));
    QVERIFY(surface.texts(1).contains(CentsText(st.balanceDue)));
    QVERIFY(StatementPdf(ReadStatementCentre(), st).startsWith("%PDF-"));
}

void TestStatementPrint::exportedStatementSaysWhoseAndWhen_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("ending");
    // The ending is the extension the export is expected to add to a name given without one.
    QTest::newRow("csv") << CsvFilter << "csv";
    QTest::newRow("pdf") << "PDF 檔案 (*.pdf)"
                         << "pdf";
}

void TestStatementPrint::exportedStatementSaysWhoseAndWhen() {
    QFETCH(QString, filter);
    QFETCH(QString, ending);
    FreshDatabase fresh;
    Fixture centre("1234567");
    TFeesForm w(nullptr);
    ShowActive(w);
    w.fromDate->setDate(QDate(2026, 3, 1));
    w.toDate->setDate(QDate(2026, 3, 31));
    w.showStudent(centre.s);
    QTemporaryDir dir;
    // No extension here. The written file is expected at file plus the filter's ending.
    const QString file = dir.filePath("statement");
    QueueFileAnswerForTest(file, filter);
    // Answers the one question that follows the export with no. pending() == 0 shows it was asked.
    ModalScript script;
    script.no();
    PressKey(&w, Qt::Key_F5);
    QCOMPARE(script.pending(), 0);
    // The dialog was offered the statement's name as a .pdf for both rows, whatever filter is
    // chosen afterwards.
    QVERIFY(LastFileDialogForTest().folder.endsWith("結算單 7 張三 2026-03-01 至 2026-03-31.pdf"));
    QFile written(file + "." + ending);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray data = written.readAll();
    if (ending == "pdf") {
        QVERIFY(data.startsWith("%PDF-"));
        return;
    }
    const QStringList lines = QString::fromUtf8(data).split("\r\n");
    QVERIFY(lines.size() > 6);
    QVERIFY(lines[0].contains("星光補習社"));
    QVERIFY(lines[2].contains("學生: 7 張三"));
    QVERIFY(lines[3].contains("期間: 2026/03/01 至 2026/03/31"));
    QVERIFY(lines[4].contains("結餘"));
    // The March charges of 320.00 show somewhere in the file.
    QVERIFY(lines.filter("320.00").size() >= 1);
}

QTEST_MAIN(TestStatementPrint)
#include "Tst_statementprint.moc"
