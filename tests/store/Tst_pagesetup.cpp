// The page setup the print window keeps: one record, written whole, and
// nothing written when the setup has not changed.
#include "Settingsstore.h"
#include "Storetestsupport.h"
#include "Velmodatabase.h"
#include "Velmoerror.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QElapsedTimer>
#include <QtTest>

class TestPageSetup : public QObject {
    Q_OBJECT
private slots:
    void keptAsOneRecord();
    void unchangedSetupWritesNothing();
    void busyDatabaseKeepsThePreviousSetup();
    void closedDatabaseNeitherReadsNorKeeps();
};

namespace {

// A second program holding the write lock of the test database.
struct OtherWriter {
    explicit OtherWriter(const FreshDatabase& fresh)
        : db((fresh.folder() + "/Tavelin.vel").toStdString(), SQLite::OPEN_READWRITE) {
        db.exec("BEGIN IMMEDIATE");
    }
    ~OtherWriter() { db.exec("ROLLBACK"); }
    SQLite::Database db;
};

int SetupRecords() {
    return Database().scalar("SELECT count(*) FROM PrintPreviewSetup").toInt();
}

void CompareSetup(const std::optional<PrintPreviewSetup>& got, const PrintPreviewSetup& want) {
    QVERIFY(got.has_value());
    QCOMPARE(got->pageSize, want.pageSize);
    QCOMPARE(got->pageHeight, want.pageHeight);
    QCOMPARE(got->pageWidth, want.pageWidth);
}

} // namespace

void TestPageSetup::keptAsOneRecord() {
    FreshDatabase fresh;
    SettingsStore store;
    QVERIFY(!store.pageSetup());

    // Two records left by an older program: the first one counts, and a
    // save leaves the new setup alone.
    Database().insert(PrintPreviewSetup{2, 210, 148.5});
    Database().insert(PrintPreviewSetup{6, 279.4, 215.9});
    Database().commit();
    CompareSetup(store.pageSetup(), {2, 210, 148.5});

    const PrintPreviewSetup custom{8, 200, 100.25};
    store.savePageSetup(custom);
    QVERIFY(!Database().inTransaction());
    QCOMPARE(SetupRecords(), 1);
    CompareSetup(store.pageSetup(), custom);
}

void TestPageSetup::unchangedSetupWritesNothing() {
    FreshDatabase fresh;
    SettingsStore store;
    const PrintPreviewSetup letter{6, 279.4, 215.9};
    store.savePageSetup(letter);
    // Another program holds the database: saving the same setup again
    // needs no write, so it neither waits nor fails.
    OtherWriter other(fresh);
    QElapsedTimer clock;
    clock.start();
    store.savePageSetup(letter);
    QVERIFY(clock.elapsed() < 1000);
    QVERIFY(!Database().inTransaction());
    CompareSetup(store.pageSetup(), letter);
}

void TestPageSetup::busyDatabaseKeepsThePreviousSetup() {
    FreshDatabase fresh;
    SettingsStore store;
    const PrintPreviewSetup a4{1, 297, 210};
    store.savePageSetup(a4);
    {
        OtherWriter other(fresh);
        QElapsedTimer clock;
        clock.start();
        try {
            store.savePageSetup({8, 200, 100});
            QFAIL("a held database was written");
        } catch (const velmoError& e) {
            QVERIFY2(e.message().contains("另一個程式"), qPrintable(e.message()));
        }
        QVERIFY(clock.elapsed() < 10000);
    }
    QVERIFY(!Database().inTransaction());
    QCOMPARE(SetupRecords(), 1);
    CompareSetup(store.pageSetup(), a4);
}

void TestPageSetup::closedDatabaseNeitherReadsNorKeeps() {
    FreshDatabase fresh;
    SettingsStore(Database()).savePageSetup({3, 148, 105});
    Database().close();
    SettingsStore store;
    QVERIFY(!store.keepsPageSetup());
    QVERIFY(!store.pageSetup());
    store.savePageSetup({8, 200, 100}); // nothing to write to, and no fault
    QVERIFY(Database().open("Tavelin"));
    CompareSetup(store.pageSetup(), {3, 148, 105});
}

QTEST_GUILESS_MAIN(TestPageSetup)
#include "Tst_pagesetup.moc"
