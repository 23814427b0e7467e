// The centre's details window as the office uses it: what is typed is
// checked and a fault named in Chinese with the form kept as typed; the
// details go to the store and come back; a logo is taken from a PNG or
// JPG file, shown and removed; the charging rules are changed here, after
// a question that names how many balances change; and with staff accounts
// on a clerk needs the owner's override to save, asked once for both.
#include "Staffdesk.h"

#include "Auditstore.h"
#include "Feesstore.h"
#include "Filedialogs.h"
#include "Fpsidentifier.h"
#include "Recordfixtures.h"
#include "Settingsstore.h"
#include "Staffsession.h"
#include "Tcentredetailsform.h"
#include "Velmodatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

CentreDetails Stored() {
    const CentreDetails d = SettingsStore().centreDetails();
    Database().commit();
    return d;
}

CentreDetails Mingtak() {
    CentreDetails d;
    d.name = "明德補習社";
    d.address = "九龍旺角彌敦道 1 號 3 樓";
    d.telephone = "2345 6789";
    d.email = "office@mingtak.hk";
    d.fpsIdentifier = "1234567";
    d.bank = "滙豐銀行";
    return d;
}

void Save(TCentreDetailsForm& form) {
    QApplication::setActiveWindow(&form);
    PressKey(&form, Qt::Key_F4);
}

ChargingRules StoredRules() {
    const ChargingRules rules = FeesStore().chargingRules();
    Database().commit();
    return rules;
}

// Student 7 with March 2026 lessons: 100/h × 2 present, 80/h × 1.5 absent
// and 90/h × 2 on leave, 320.00 owed under the first rules (absence
// charged, leave not); student 3 on leave from a 50/h lesson and absent
// from a free one, which changes no balance.
struct MarchLessons {
    Reference<Student> s;
    MarchLessons() {
        const Reference<Teacher> t = AddTeacher(1, "陳大文");
        s = AddStudent(7, "張三");
        const Reference<Student> other = AddStudent(3, "李四");
        const Reference<Course> c = AddCourse("E1", "英文", t, {s, other});
        Attend(AddLesson(c, t, At(2026, 3, 2, 10), 100, 2), s, Present);
        Attend(AddLesson(c, t, At(2026, 3, 9, 10), 80, 1.5f), s, Absent);
        Attend(AddLesson(c, t, At(2026, 3, 16, 10), 90, 2), s, OnLeave);
        Attend(AddLesson(c, t, At(2026, 3, 23, 10), 50, 1), other, OnLeave);
        Attend(AddLesson(c, t, At(2026, 3, 24, 10), 0, 1), other, Absent);
        Database().commit();
    }
    qint64 owedAtMarchEnd() const {
        const qint64 owed = FeesStore().balance(s, At(2026, 4, 1) - 1);
        Database().commit();
        return owed;
    }
};

// The window as EditCentreDetails opens it: the stored settings shown.
void ShowStored(TCentreDetailsForm& form) {
    form.showDetails(Stored());
    form.showCharging(StoredRules());
    ShowActive(form);
}

QString WriteImage(const QTemporaryDir& dir, const char* name, const char* format) {
    QImage image(900, 300, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString path = dir.filePath(name);
    if (!image.save(path, format))
        qFatal("could not write %s", name);
    return path;
}

} // namespace

class TestCentreDetails : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { StaffSession::EndMember(); }
    void typedFaultsAreNamed_data();
    void typedFaultsAreNamed();
    void detailsRoundTrip();
    void logoFromFile();
    void clerkNeedsTheOwner();
    void chargingChangeNamesTheBalances_data();
    void chargingChangeNamesTheBalances();
    void clerkChangesBothWithOneOverride();
};

void TestCentreDetails::typedFaultsAreNamed_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::newRow("good FPS ID") << "fpsIdentifier"
                                 << "123456789"
                                 << "";
    QTest::newRow("good mobile") << "fpsIdentifier"
                                 << "+852-61234567"
                                 << "";
    QTest::newRow("good e-mail") << "fpsIdentifier"
                                 << "pay@mingtak.hk"
                                 << "";
    QTest::newRow("no FPS") << "fpsIdentifier"
                            << ""
                            << "";
    QTest::newRow("FPS 5 digits") << "fpsIdentifier"
                                  << "12345" << FpsIdentifierFault("12345");
    QTest::newRow("FPS Macau mobile") << "fpsIdentifier"
                                      << "+853-61234567" << FpsIdentifierFault("+853-61234567");
    QTest::newRow("FPS bad e-mail") << "fpsIdentifier"
                                    << "pay@@mingtak.hk" << FpsIdentifierFault("pay@@mingtak.hk");
    QTest::newRow("blank name") << "centreName"
                                << "  "
                                << "補習社名稱不能空白.";
    QTest::newRow("bad e-mail") << "email"
                                << "office.mingtak.hk"
                                << "電郵地址「office.mingtak.hk」缺少「@」, 例如 chan@example.hk.";
    QTest::newRow("FPS without bank") << "bank"
                                      << ""
                                      << "請輸入轉數快帳戶所屬的銀行.";
}

void TestCentreDetails::typedFaultsAreNamed() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    FreshDatabase fresh;
    const CentreDetails before = Mingtak();
    SettingsStore().saveCentreDetails(before);
    Database().commit();
    TCentreDetailsForm form(nullptr);
    form.showDetails(before);
    ShowActive(form);
    Retype(&form, qPrintable(box), typed);
    ModalScript s;
    if (!message.isEmpty())
        s.ok();
    Save(form);
    QCOMPARE(s.pending(), 0);
    if (message.isEmpty()) {
        QCOMPARE(s.messages, QStringList());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(Stored(), form.details());
    } else {
        QCOMPARE(s.messages, QStringList{message});
        // Nothing stored, the form open with what was typed.
        QVERIFY(form.isVisible());
        QCOMPARE(form.findChild<QLineEdit*>(box)->text(), typed);
        QCOMPARE(Stored(), before);
    }
    if (box == "fpsIdentifier") {
        const QString hint = form.fpsHint->text();
        QVERIFY2(message.isEmpty() ? !hint.contains("不正確") && !hint.contains("位數字:")
                                   : hint == message,
                 qPrintable(hint));
    }
}

// Every box shows what is stored and stores what is typed; a mobile
// number typed as 8 digits is kept as +852-XXXXXXXX.
void TestCentreDetails::detailsRoundTrip() {
    FreshDatabase fresh;
    SettingsStore().saveCentreDetails(Mingtak());
    Database().commit();
    ModalScript s;
    s.then([](QDialog* d) {
        auto* form = qobject_cast<TCentreDetailsForm*>(d);
        return ModalScript::drive(d, [form](QDialog*) {
            QCOMPARE(form->centreName->text(), QString("明德補習社"));
            QCOMPARE(form->address->toPlainText(), QString("九龍旺角彌敦道 1 號 3 樓"));
            QCOMPARE(form->bank->text(), QString("滙豐銀行"));
            Retype(form, "centreName", "明德補習社 (旺角)");
            form->address->setPlainText("九龍旺角\n彌敦道 2 號");
            Retype(form, "telephone", "2111 2222");
            Retype(form, "email", "new@mingtak.hk");
            Retype(form, "fpsIdentifier", "61234567");
            Retype(form, "bank", "中國銀行 (香港)");
            PressKey(form, Qt::Key_F4);
        });
    });
    QVERIFY(EditCentreDetails(nullptr));
    QCOMPARE(s.pending(), 0);
    CentreDetails expected;
    expected.name = "明德補習社 (旺角)";
    expected.address = "九龍旺角\n彌敦道 2 號";
    expected.telephone = "2111 2222";
    expected.email = "new@mingtak.hk";
    expected.fpsIdentifier = "+852-61234567";
    expected.bank = "中國銀行 (香港)";
    QCOMPARE(Stored(), expected);
    QVERIFY(!Database().inTransaction());

    // Cancelled: nothing changes.
    s.then(EscapeStep());
    QVERIFY(!EditCentreDetails(nullptr));
    QCOMPARE(Stored(), expected);
}

// A PNG or JPG file becomes the logo (a large one kept smaller) and shows
// in the window; a file that is no such picture is named and leaves the
// logo as it was; removed, none is stored.
void TestCentreDetails::logoFromFile() {
    FreshDatabase fresh;
    QTemporaryDir dir;
    const QString png = WriteImage(dir, "logo.png", "PNG");
    const QString jpg = WriteImage(dir, "logo.jpg", "JPG");
    QFile text(dir.filePath("notes.png"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    TCentreDetailsForm form(nullptr);
    form.showDetails(Mingtak());
    ShowActive(form);
    QVERIFY(form.logo->pixmap().isNull());
    QVERIFY(!form.removeLogoAction->isEnabled());
    for (const QString& file : {jpg, png}) {
        QueueFileAnswerForTest(file);
        PressKey(&form, Qt::Key_F5);
        QVERIFY(!form.logo->pixmap().isNull());
        const QImage kept = QImage::fromData(form.details().logoPng, "PNG");
        QCOMPARE(kept.size(), QSize(600, 200));
    }
    const QByteArray logo = form.details().logoPng;
    ModalScript s;
    s.ok();
    QueueFileAnswerForTest(text.fileName());
    PressKey(&form, Qt::Key_F5);
    QCOMPARE(s.messages, QStringList{"無法使用 notes.png 作標誌: 這不是可讀的 PNG 或 JPG 圖片."});
    QCOMPARE(form.details().logoPng, logo);

    Save(form);
    QCOMPARE(Stored().logoPng, logo);
    form.showDetails(Stored());
    ShowActive(form);
    PressKey(&form, Qt::Key_F6);
    QVERIFY(form.logo->pixmap().isNull());
    Save(form);
    QCOMPARE(Stored().logoPng, QByteArray());
}

// A clerk's save asks for the owner: a cancelled override stores nothing
// and keeps the form as typed; the owner's password stores the details.
void TestCentreDetails::clerkNeedsTheOwner() {
    FreshDatabase fresh;
    SettingsStore().saveCentreDetails(Mingtak());
    TurnOnWithClerk();
    LogInAs(LogInName("clerk"));
    Database().commit();
    TCentreDetailsForm form(nullptr);
    form.showDetails(Mingtak());
    ShowActive(form);
    Retype(&form, "telephone", "3999 0000");
    ModalScript s;
    s.then(EscapeStep());
    Save(form);
    QCOMPARE(s.shown, QStringList{"TOverrideForm"});
    QVERIFY(form.isVisible());
    QCOMPARE(form.telephone->text(), QString("3999 0000"));
    QCOMPARE(Stored(), Mingtak());

    s.then(TypeLogIn(LogInName("boss"), OwnerPassword));
    Save(form);
    QCOMPARE(s.pending(), 0);
    QCOMPARE(Stored().telephone, QString("3999 0000"));
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void TestCentreDetails::chargingChangeNamesTheBalances_data() {
    QTest::addColumn<bool>("leave");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<qint64>("owed"); // student 7's balance at the end of March
    QTest::newRow("absent, declined")
        << false << false << "缺席收費 改為 不收費: 全中心適用, 1 位學生的結欠會改變. 確定嗎?"
        << qint64(32000);
    QTest::newRow("absent, confirmed")
        << false << true << "缺席收費 改為 不收費: 全中心適用, 1 位學生的結欠會改變. 確定嗎?"
        << qint64(20000);
    QTest::newRow("leave, confirmed")
        << true << true << "請假收費 改為 收費: 全中心適用, 2 位學生的結欠會改變. 確定嗎?"
        << qint64(50000);
}

// A charging rule holds for every student: its change says how many
// balances it changes; No stores nothing and keeps the window as ticked,
// Yes stores it and the balances follow.
void TestCentreDetails::chargingChangeNamesTheBalances() {
    QFETCH(bool, leave);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    QFETCH(qint64, owed);
    FreshDatabase fresh;
    SettingsStore().saveCentreDetails(Mingtak());
    const MarchLessons march;
    const ChargingRules before = StoredRules();
    QCOMPARE(march.owedAtMarchEnd(), qint64(32000));
    TCentreDetailsForm form(nullptr);
    ShowStored(form);
    QCheckBox* box = leave ? form.chargeLeave : form.chargeAbsent;
    QCOMPARE(box->isChecked(), leave ? before.chargeLeave : before.chargeAbsent);
    box->click();
    ModalScript s;
    if (answer)
        s.yes();
    else
        s.no();
    Save(form);
    QCOMPARE(s.messages, QStringList{question});
    QCOMPARE(s.pending(), 0);
    const ChargingRules after = StoredRules();
    const bool switched = (leave ? after.chargeLeave : after.chargeAbsent) !=
                          (leave ? before.chargeLeave : before.chargeAbsent);
    QCOMPARE(switched, answer);
    QCOMPARE(leave ? after.chargeAbsent : after.chargeLeave,
             leave ? before.chargeAbsent : before.chargeLeave);
    QCOMPARE(form.result(), int(answer ? QDialog::Accepted : QDialog::Rejected));
    if (!answer) {
        QVERIFY(form.isVisible());
        QCOMPARE(box->isChecked(), !(leave ? before.chargeLeave : before.chargeAbsent));
    }
    QCOMPARE(march.owedAtMarchEnd(), owed);
    QCOMPARE(Stored(), Mingtak());
}

// A clerk who changes the details and a charging rule together is asked
// for the owner once, naming both acts: cancelled, neither is stored; with
// the owner's password both are, and the trail keeps one override. A save
// that changes nothing asks nobody.
void TestCentreDetails::clerkChangesBothWithOneOverride() {
    FreshDatabase fresh;
    SettingsStore().saveCentreDetails(Mingtak());
    const MarchLessons march;
    TurnOnWithClerk();
    LogInAs(LogInName("clerk"));
    Database().commit();
    TCentreDetailsForm unchanged(nullptr);
    ShowStored(unchanged);
    ModalScript s;
    Save(unchanged);
    QCOMPARE(s.shown, QStringList());
    QCOMPARE(unchanged.result(), int(QDialog::Accepted));

    TCentreDetailsForm form(nullptr);
    ShowStored(form);
    Retype(&form, "telephone", "3999 0000");
    form.chargeLeave->click();
    QString actShown;
    s.yes().then([&](QDialog* d) {
        actShown = d->findChild<QLabel*>("actText")->text();
        return EscapeStep()(d);
    });
    Save(form);
    QCOMPARE(s.shown, (QStringList{"TYesNoForm", "TOverrideForm"}));
    QCOMPARE(actShown,
             StaffSession::NotAllowedText({Act::ChangeCentreDetails, Act::ChangeCharging}) +
                 "\n請東主輸入登入名稱及密碼.");
    QVERIFY(form.isVisible());
    QCOMPARE(Stored(), Mingtak());
    QVERIFY(!StoredRules().chargeLeave);
    QCOMPARE(march.owedAtMarchEnd(), qint64(32000));

    s.yes().then(TypeLogIn(LogInName("boss"), OwnerPassword));
    Save(form);
    QCOMPARE(s.pending(), 0);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(Stored().telephone, QString("3999 0000"));
    QVERIFY(StoredRules().chargeLeave);
    QCOMPARE(march.owedAtMarchEnd(), qint64(50000));
    QVERIFY(!StaffSession::May(Act::ChangeCharging));

    LogInAs(LogInName("boss"));
    const QVector<AuditEntry> overrides =
        AuditStore().entries({NeverSet, NeverSet, QString(), "授權", QString(), 0});
    Database().commit();
    QCOMPARE(overrides.size(), 1);
    QCOMPARE(overrides[0].detail, QString("更改補習社資料、更改收費規則"));
}

QTEST_MAIN(TestCentreDetails)
#include "Tst_centredetails.moc"
