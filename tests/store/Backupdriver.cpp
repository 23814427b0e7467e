// Runs one backup or restore of the database in the folder given, the way
// the program does, for the kill test: prints "ready" when the database
// is open and the settings are made, then "done" when the work is over.
//
//   velmo_backupdriver <folder> startup|background|exit|manual|restore
//
// startup: the start-of-run backup (leftovers removed, the daily archive
// due) into the folder "one" beside the database; background: the same as
// the main window runs it, the snapshot copied in small steps and archived
// on a thread of its own; exit: the end-of-run
// backup; manual: an archive Tavelin.vbf beside the database; restore:
// from keep.vbf beside the database.
#include "Archivewriter.h"
#include "Backupsnapshot.h"
#include "Backupstore.h"
#include "Settingsstore.h"
#include "Velmodatabase.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3 || !QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr,
                     "usage: velmo_backupdriver <folder> startup|background|exit|manual|restore\n");
        return 2;
    }
    const char* action = argv[2];
    velmoDatabase& db = Database();
    if (!db.open("Tavelin")) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(db.lastError()));
        return 1;
    }
    BackupStore store;
    SettingsStore settings;
    BackupRecord r = settings.backupSettings();
    r.everyday = true;
    r.everytime = true;
    r.lastBackupDate = 0; // the daily backup is due
    r.totalBackup = 3;
    r.backupPath = true;
    r.path = QDir::current().filePath("one");
    settings.saveBackupSettings(r);
    std::printf("ready\n");
    std::fflush(stdout);

    ArchiveWriter writer;
    QStringList archives;
    if (std::strcmp(action, "startup") == 0) {
        store.removeLeftovers();
        archives = store.startupArchives();
    } else if (std::strcmp(action, "background") == 0) {
        store.removeLeftovers();
        BackupSnapshot snapshot;
        QString failure = snapshot.begin();
        while (failure.isEmpty() && !snapshot.step(1)) {
        }
        failure += snapshot.fault();
        const QStringList due = store.startupArchives();
        std::thread worker([&] {
            for (const QString& archive : due)
                if (failure.isEmpty())
                    failure = BackupStore::archiveSnapshot(writer, snapshot.member(), archive);
        });
        worker.join();
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "backup failed: %s\n", qPrintable(failure));
            return 1;
        }
        for (const QString& archive : due)
            store.noteArchive(archive);
    } else if (std::strcmp(action, "exit") == 0) {
        archives = store.exitArchives();
    } else if (std::strcmp(action, "manual") == 0) {
        archives << QDir::current().filePath("Tavelin.vbf");
    } else if (std::strcmp(action, "restore") == 0) {
        const RestoreOutcome outcome = store.restore(QDir::current().filePath("keep.vbf"));
        if (outcome.kind != RestoreOutcome::Restored) {
            std::fprintf(stderr, "restore failed: %s\n", qPrintable(outcome.reason));
            return 1;
        }
    }
    for (const QString& archive : archives) {
        const QString failure = store.writeArchive(writer, archive);
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "backup failed: %s\n", qPrintable(failure));
            return 1;
        }
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}
