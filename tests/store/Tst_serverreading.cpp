// Readings of a centre's server: a list of any length comes whole and in
// order although it crosses the network in batches, other readings may
// run while it is being read, and a reading left half-read does not spoil
// the transactions after it.
#include "Storetestsupport.h"
#include "Velmodatabase.h"
#include "Writetransaction.h"

#include <QTest>

#include <optional>

class TestServerReading : public QObject {
    Q_OBJECT
private slots:
    void init();
    void longListComesWholeAndInOrder_data();
    void longListComesWholeAndInOrder();
    void halfReadListLeavesLaterWorkSound();
    void listOutlivingItsTransactionIsRefused();
};

void TestServerReading::init() {
    if (!OnTestServer())
        QSKIP("these read from a server (VELMO_TEST_SERVER)");
}

void TestServerReading::longListComesWholeAndInOrder_data() {
    QTest::addColumn<int>("rows");
    // Empty, one, just under, at and over a batch, and several batches.
    for (const int rows : {0, 1, 19999, 20000, 20001, 45001})
        QTest::addRow("%d rows", rows) << rows;
}

void TestServerReading::longListComesWholeAndInOrder() {
    QFETCH(int, rows);
    FreshDatabase fresh;
    velmoDatabase& db = Database();
    ReadTransaction reading(db);
    velmoStatement list =
        db.query("SELECT g, 'row ' || g FROM generate_series(1, ?) g ORDER BY g", {rows});
    int seen = 0;
    while (list.executeStep()) {
        ++seen;
        QCOMPARE(list.getColumn(0).getInt64(), qint64(seen));
        QCOMPARE(list.getColumn(1).getString(), "row " + std::to_string(seen));
        // Another reading in the middle of the list, as a report reads a
        // name while it walks its lessons.
        if (seen % 15000 == 0)
            QCOMPARE(db.scalar("SELECT ? + 1", {seen}).toInt(), seen + 1);
    }
    QCOMPARE(seen, rows);
}

void TestServerReading::halfReadListLeavesLaterWorkSound() {
    FreshDatabase fresh;
    velmoDatabase& db = Database();
    std::optional<velmoStatement> half(db.query("SELECT g FROM generate_series(1, 50000) g"));
    QVERIFY(half->executeStep());
    db.commit();

    // A new transaction; the list of the one before goes while it runs.
    QCOMPARE(db.scalar("SELECT 7").toInt(), 7);
    half.reset();
    QCOMPARE(db.scalar("SELECT 8").toInt(), 8);
    db.commit();

    // A list left half-read inside its own transaction is closed there.
    {
        ReadTransaction reading(db);
        velmoStatement other = db.query("SELECT g FROM generate_series(1, 50000) g");
        QVERIFY(other.executeStep());
    }
    QCOMPARE(db.scalar("SELECT 9").toInt(), 9);
    db.commit();
}

void TestServerReading::listOutlivingItsTransactionIsRefused() {
    FreshDatabase fresh;
    velmoDatabase& db = Database();
    velmoStatement list = db.query("SELECT g FROM generate_series(1, 30000) g ORDER BY g");
    for (int i = 0; i < 20000; ++i)
        QVERIFY(list.executeStep());
    db.commit();
    // Its next batch went with the transaction: refused, never rows of
    // another moment passed off as the same list.
    QVERIFY_THROWS_EXCEPTION(std::exception, list.executeStep());
    QCOMPARE(db.scalar("SELECT 10").toInt(), 10);
    db.commit();
}

QTEST_GUILESS_MAIN(TestServerReading)
#include "Tst_serverreading.moc"
