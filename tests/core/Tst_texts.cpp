// Number texts (amounts, fees, hours) and the date and time helpers.
#include "Datetime.h"
#include "Numbertext.h"
#include "Platformseams.h"
#include "Velmoerror.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <ctime>
#include <limits>

namespace {

dbDateTime localStamp(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch();
}

QString localText(dbDateTime v) {
    return QDateTime::fromSecsSinceEpoch(v).toString("yyyy-MM-dd HH:mm:ss");
}

// Runs the body with the process in another time zone, then restores it.
class TimeZone {
public:
    explicit TimeZone(const char* zone) : previous_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZone() {
        qputenv("TZ", previous_);
        tzset();
        SetClockForTest(0);
    }

private:
    QByteArray previous_;
};

} // namespace

class TestTexts : public QObject {
    Q_OBJECT
private slots:
    void numberTexts_data();
    void numberTexts();
    void numberTextsIgnoreTheLocale();
    void numberOfText_data();
    void numberOfText();
    void numberOfTextRefusesNonNumbers();
    void nearlyEqual_data();
    void nearlyEqual();
    void typedNumbers_data();
    void typedNumbers();

    void timeOfDayText_data();
    void timeOfDayText();
    void setTimeOfDay_data();
    void setTimeOfDay();
    void setTimeOfDayRefusesBadTexts_data();
    void setTimeOfDayRefusesBadTexts();
    void neverSetBecomesToday();
    void calendarRoundTrip();
    void todayMidnightOnDaylightSavingDays_data();
    void todayMidnightOnDaylightSavingDays();
};

// The rounding rule of both texts, with its examples and edges.
void TestTexts::numberTexts_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("floatText");
    QTest::addColumn<QString>("roundedText");
    QTest::newRow("0") << 0.0 << "0"
                       << "0";
    QTest::newRow("0.0000005") << 0.0000005 << "0"
                               << "0";
    QTest::newRow("0.004") << 0.004 << "0.00"
                           << "0";
    QTest::newRow("0.005") << 0.005 << "0.01"
                           << "0.01";
    QTest::newRow("1") << 1.0 << "1.00"
                       << "1";
    QTest::newRow("2.5") << 2.5 << "2.50"
                         << "2.50";
    QTest::newRow("2.005") << 2.005 << "2.01"
                           << "2.01";
    QTest::newRow("2.004") << 2.004 << "2.00"
                           << "2";
    QTest::newRow("2.995") << 2.995 << "3.00"
                           << "3";
    QTest::newRow("12.345") << 12.345 << "12.35"
                            << "12.35";
    QTest::newRow("99.999") << 99.999 << "100.00"
                            << "100";
    QTest::newRow("-3.5") << -3.5 << "-3.50"
                          << "-3.50";
    // Edges of the two zero bands.
    QTest::newRow("0.000001") << 0.000001 << "0.00"
                              << "0";
    QTest::newRow("0.0000009") << 0.0000009 << "0"
                               << "0";
    QTest::newRow("-0.004") << -0.004 << "-0.00"
                            << "-0";
    QTest::newRow("0.00005") << 0.00005 << "0.00"
                             << "0";
    QTest::newRow("-0.00005") << -0.00005 << "-0.00"
                              << "0";
    QTest::newRow("0.0001") << 0.0001 << "0.00"
                            << "0";
    // No grouping, one decimal kept with its zero, values from float fields.
    QTest::newRow("1234.5") << 1234.5 << "1234.50"
                            << "1234.50";
    QTest::newRow("1234567.891") << 1234567.891 << "1234567.89"
                                 << "1234567.89";
    QTest::newRow("0.1") << 0.1 << "0.10"
                         << "0.10";
    QTest::newRow("float 0.3") << double(0.3f) << "0.30"
                               << "0.30";
    QTest::newRow("float 1.15") << double(1.15f) << "1.15"
                                << "1.15";
    QTest::newRow("float 120.5 x 1.5") << double(120.5f * 1.5f) << "180.75"
                                       << "180.75";
    QTest::newRow("-99.999") << -99.999 << "-100.00"
                             << "-100";
    QTest::newRow("nan") << std::nan("") << "Nan"
                         << "Nan";
}

void TestTexts::numberTexts() {
    QFETCH(double, value);
    QFETCH(QString, floatText);
    QFETCH(QString, roundedText);
    QCOMPARE(FloatText(value), floatText);
    QCOMPARE(FloatText(value, -1), floatText);
    QCOMPARE(RoundedFloatText(value), roundedText);
}

void TestTexts::numberTextsIgnoreTheLocale() {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString f = FloatText(1234.5), r = RoundedFloatText(7.25);
    QLocale::setDefault(previous);
    QCOMPARE(f, QString("1234.50"));
    QCOMPARE(r, QString("7.25"));
}

void TestTexts::numberOfText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("grouped") << "1,234.5" << 1234.5;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("plain") << "297" << 297.0;
    QTest::newRow("negative") << "-12.25" << -12.25;
    QTest::newRow("several groups") << "1,000,000" << 1000000.0;
}

void TestTexts::numberOfText() {
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(NumberOfText(text), value);
}

void TestTexts::numberOfTextRefusesNonNumbers() {
    for (const QString& bad : {QString("abc"), QString("12x"), QString(","), QString("nan")}) {
        try {
            NumberOfText(bad);
            QFAIL(qPrintable("no error for " + bad));
        } catch (const velmoError& e) {
            // The message names the text the user typed.
            QVERIFY2(e.message().contains(bad), qPrintable(e.message()));
        }
    }
}

void TestTexts::nearlyEqual_data() {
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("just above") << 297.0000005 << 297.0 << true;
    QTest::newRow("just below") << 296.9999995 << 297.0 << false;
    QTest::newRow("same") << 210.0 << 210.0 << true;
    QTest::newRow("above tolerance") << 297.000001 << 297.0 << false;
    QTest::newRow("below tolerance") << 296.99999995 << 297.0 << true;
    QTest::newRow("far") << 210.0 << 297.0 << false;
}

void TestTexts::nearlyEqual() {
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(bool, equal);
    QCOMPARE(NearlyEqual(a, b), equal);
}

void TestTexts::typedNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("finite");
    QTest::newRow("whole") << " 42 " << true << true;
    QTest::newRow("fraction") << "1.5" << false << true;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("letters") << "abc" << false << false;
    QTest::newRow("beyond 32 bits") << "99999999999" << false << true;
    QTest::newRow("not a number") << "NaN" << false << false;
    QTest::newRow("infinite") << "inf" << false << false;
    QTest::newRow("beyond float") << "1e39" << false << false;
}

void TestTexts::typedNumbers() {
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QFETCH(bool, finite);
    qint32 n = -7;
    QCOMPARE(ParseWholeNumber(text, n), whole);
    if (!whole)
        QCOMPARE(n, -7);
    double d = -7;
    QCOMPARE(ParseFiniteNumber(text, d), finite);
    if (!finite)
        QCOMPARE(d, -7.0);
}

void TestTexts::timeOfDayText_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("never set") << qint64(-1) << "00:00";
    QTest::newRow("any negative") << qint64(-3600) << "00:00";
    QTest::newRow("09:05:30") << localStamp(2026, 3, 1, 9, 5, 30) << "09:05";
    QTest::newRow("last second") << localStamp(2026, 3, 1, 23, 59, 59) << "23:59";
    QTest::newRow("midnight") << localStamp(2026, 3, 1, 0, 0, 0) << "00:00";
    QTest::newRow("after 2038") << localStamp(2040, 6, 30, 18, 45, 0) << "18:45";
}

void TestTexts::timeOfDayText() {
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(TimeOfDayText(value), text);
}

void TestTexts::setTimeOfDay_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("last second of the day") << "23:59"
                                            << "2026-03-01 23:59:59";
    QTest::newRow("first second of the day") << "00:00"
                                             << "2026-03-01 00:00:00";
    QTest::newRow("minute 59 gets second 59") << "10:59"
                                              << "2026-03-01 10:59:59";
    QTest::newRow("minute 58 gets second 0") << "10:58"
                                             << "2026-03-01 10:58:00";
    QTest::newRow("hour 25 carries into the next day") << "25:00"
                                                       << "2026-03-02 01:00:00";
    QTest::newRow("hour 24") << "24:00"
                             << "2026-03-02 00:00:00";
    QTest::newRow("minute 75 carries into the hour") << "10:75"
                                                     << "2026-03-01 11:15:00";
    QTest::newRow("longer text") << "08:30:45"
                                 << "2026-03-01 08:30:00";
}

void TestTexts::setTimeOfDay() {
    QFETCH(QString, text);
    QFETCH(QString, result);
    dbDateTime v = localStamp(2026, 3, 1, 14, 27, 13);
    QVERIFY(SetTimeOfDay(v, text));
    QCOMPARE(localText(v), result);
}

void TestTexts::setTimeOfDayRefusesBadTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("no colon") << "1030";
    QTest::newRow("dash") << "10-30";
    QTest::newRow("letters") << "ab:cd";
    QTest::newRow("letter hour") << "1a:30";
    QTest::newRow("colon too early") << "1:30";
    QTest::newRow("no minute") << "10:";
    QTest::newRow("empty") << "";
}

void TestTexts::setTimeOfDayRefusesBadTexts() {
    QFETCH(QString, text);
    const dbDateTime start = localStamp(2026, 3, 1, 14, 27, 13);
    dbDateTime v = start;
    QVERIFY(!SetTimeOfDay(v, text));
    QCOMPARE(v, start);
    dbDateTime never = NeverSet;
    QVERIFY(!SetTimeOfDay(never, text));
    QCOMPARE(never, NeverSet);
}

void TestTexts::neverSetBecomesToday() {
    SetClockForTest(localStamp(2026, 7, 15, 16, 20, 5));
    dbDateTime v = NeverSet;
    const bool taken = SetTimeOfDay(v, "08:00");
    const dbDateTime midnight = TodayMidnight();
    SetClockForTest(0);
    QVERIFY(taken);
    QCOMPARE(localText(v), QString("2026-07-15 08:00:00"));
    QCOMPARE(localText(midnight), QString("2026-07-15 00:00:00"));
}

void TestTexts::calendarRoundTrip() {
    for (const dbDateTime v :
         {localStamp(2026, 3, 1, 9, 5, 30), localStamp(1999, 12, 31, 23, 59, 59),
          localStamp(2040, 2, 29, 12, 0, 1)}) {
        const QDateTime d = ToCalendarDateTime(v);
        QCOMPARE(d.time().msec(), 0);
        QCOMPARE(ToDbDateTime(d), v);
    }
    // Milliseconds of a picker are dropped.
    const QDateTime picked(QDate(2026, 5, 4), QTime(10, 30, 15, 999));
    QCOMPARE(localText(ToDbDateTime(picked)), QString("2026-05-04 10:30:15"));
}

// Days on which the clocks change: the day still starts at its first
// local second, 23:59 still ends it, and the calendar conversions hold.
void TestTexts::todayMidnightOnDaylightSavingDays_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("firstSecond");
    QTest::newRow("New York, spring forward")
        << QByteArray("America/New_York") << QDate(2026, 3, 8) << "00:00:00";
    QTest::newRow("New York, fall back")
        << QByteArray("America/New_York") << QDate(2026, 11, 1) << "00:00:00";
    QTest::newRow("London, spring forward")
        << QByteArray("Europe/London") << QDate(2026, 3, 29) << "00:00:00";
    // Santiago moves its clocks at midnight: the day begins at 01:00.
    QTest::newRow("Santiago, midnight skipped")
        << QByteArray("America/Santiago") << QDate(2026, 9, 6) << "01:00:00";
}

void TestTexts::todayMidnightOnDaylightSavingDays() {
    QFETCH(QByteArray, zone);
    QFETCH(QDate, day);
    QFETCH(QString, firstSecond);
    TimeZone inZone(zone.constData());
    auto local = [](dbDateTime v) {
        std::time_t t = static_cast<std::time_t>(v);
        std::tm f{};
        localtime_r(&t, &f);
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &f);
        return QString::fromLatin1(buf);
    };
    const QString date = day.toString("yyyy-MM-dd");
    // Afternoon of the day, after the change.
    std::tm noon{};
    noon.tm_year = day.year() - 1900;
    noon.tm_mon = day.month() - 1;
    noon.tm_mday = day.day();
    noon.tm_hour = 15;
    noon.tm_isdst = -1;
    const dbDateTime afternoon = std::mktime(&noon);
    SetClockForTest(afternoon);

    const dbDateTime midnight = TodayMidnight();
    QCOMPARE(local(midnight), date + " " + firstSecond);
    QCOMPARE(local(midnight - 1), day.addDays(-1).toString("yyyy-MM-dd") + " 23:59:59");

    dbDateTime last = afternoon;
    QVERIFY(SetTimeOfDay(last, "23:59"));
    QCOMPARE(local(last), date + " 23:59:59");
    QCOMPARE(local(last + 1), day.addDays(1).toString("yyyy-MM-dd") + " 00:00:00");
    dbDateTime first = afternoon;
    QVERIFY(SetTimeOfDay(first, "00:00"));
    QCOMPARE(first, midnight);
    QCOMPARE(TimeOfDayText(afternoon), QString("15:00"));

    const QDateTime calendar = ToCalendarDateTime(afternoon);
    QCOMPARE(calendar.date(), day);
    QCOMPARE(calendar.time(), QTime(15, 0, 0));
    QCOMPARE(ToDbDateTime(calendar), afternoon);
}

QTEST_GUILESS_MAIN(TestTexts)
#include "Tst_texts.moc"
