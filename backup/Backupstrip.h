// The main window's strip of the daily backup: the start-of-run backup
// runs while the clerk works. The snapshot of the records is copied in
// short steps between the window's own work, then archived on a thread of
// its own that touches no connection to the records; the strip shows how
// far it is and hides when it is done. Closing the program waits for it
// with a message rather than cutting it off; a crash meanwhile leaves only
// work files and temporary archives, which the next start removes.
#pragma once

#include "Archivewriter.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>

class BackupSnapshot;
class QLabel;
class QProgressBar;
class QThread;

class BackupStrip : public QWidget {
    Q_OBJECT
public:
    explicit BackupStrip(QWidget* owner);
    // A backup still under way is finished first.
    ~BackupStrip() override;

    // Removes what an interrupted run left behind and starts the daily
    // backup when it is due; returns at once.
    void startDailyBackup();
    // Starts writing a snapshot of the records into each archive in turn.
    void start(const QStringList& archives);
    bool running() const { return !archives_.isEmpty(); }
    // Waits until the backup under way ends, with a window saying so.
    void waitForEnd();
    // Ends the backup under way here and now (the snapshot copied to its
    // end, the archives awaited).
    void finishNow();

    QLabel* text;
    QProgressBar* bar;

signals:
    void finished();

private:
    struct Written {
        QString archive;
        QString fault;
    };

    void stepSnapshot();
    void startArchiving();
    void archiveAll(const ArchiveMember& member);
    void watchArchiving();
    void failEvery(const QString& fault);
    void endBackup(const QList<Written>& written);
    void showPercent(int percent);
    QWidget* owner() const;

    QTimer stepTimer_;
    QTimer watchTimer_;
    std::unique_ptr<BackupSnapshot> snapshot_;
    QStringList archives_;
    QThread* worker_ = nullptr;
    // Filled by the worker, read here when it has ended.
    std::mutex writtenLock_;
    QList<Written> written_;
    std::atomic<int> archivePercent_{0};
    // Set while the strip is destroyed: nothing is shown over the window.
    bool ending_ = false;
};
