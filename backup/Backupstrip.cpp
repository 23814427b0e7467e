#include "Backupstrip.h"

#include "Backupsnapshot.h"
#include "Backupstore.h"
#include "Messageboxes.h"
#include "Settingsstore.h"
#include "Storecall.h"
#include "Velmodatabase.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>

#include <limits>

namespace {

// How long one step of the snapshot may hold the window, in milliseconds.
constexpr int StepMs = 15;
// How long after the start the snapshot's first step comes, in milliseconds.
constexpr int FirstStepDelayMs = 300;
// The snapshot's share of the progress shown; the archives take the rest.
constexpr int SnapshotShare = 15;
// The largest archive file: no splitting in practice.
constexpr qint64 MaxArchiveSize = std::numeric_limits<qint32>::max();

QString BackupFailure(const QString& reason) {
    return reason.isEmpty() ? QString("備份失敗.") : "備份失敗. " + reason;
}

} // namespace

BackupStrip::BackupStrip(QWidget* owner) : QWidget(owner) {
    setObjectName("backupStrip");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    text = new QLabel("每日備份進行中, 可以繼續工作.", this);
    text->setObjectName("backupText");
    bar = new QProgressBar(this);
    bar->setObjectName("backupBar");
    bar->setRange(0, 100);
    bar->setFixedWidth(240);
    row->addWidget(text, 1);
    row->addWidget(bar);
    hide();
    stepTimer_.setInterval(0);
    connect(&stepTimer_, &QTimer::timeout, this, &BackupStrip::stepSnapshot);
    watchTimer_.setInterval(100);
    connect(&watchTimer_, &QTimer::timeout, this, &BackupStrip::watchArchiving);
}

BackupStrip::~BackupStrip() {
    ending_ = true;
    finishNow();
}

// The window messages belong to; none while the main window is destroyed.
QWidget* BackupStrip::owner() const {
    return ending_ ? nullptr : window();
}

void BackupStrip::startDailyBackup() {
    if (!Database().isOpen() || running())
        return;
    // A new database gets the default settings, whose daily backup starts
    // the next day.
    StoreCall(window(), [] { SettingsStore().backupSettings(); });
    // What an interrupted backup or restore of an earlier run left behind.
    StoreCall(window(), [] { BackupStore().removeLeftovers(); });
    QStringList archives;
    if (!StoreCall(window(), [&] { archives = BackupStore().startupArchives(); }) ||
        archives.isEmpty())
        return;
    start(archives);
}

void BackupStrip::start(const QStringList& archives) {
    if (running() || archives.isEmpty())
        return;
    archives_ = archives;
    snapshot_ = std::make_unique<BackupSnapshot>();
    const QString fault = snapshot_->begin();
    if (!fault.isEmpty()) {
        failEvery(fault);
        return;
    }
    showPercent(0);
    show();
    raise();
    // The window is drawn and ready for the clerk before the copy begins.
    QTimer::singleShot(FirstStepDelayMs, this, [this] {
        if (snapshot_ && !worker_)
            stepTimer_.start();
    });
}

// One short step of the snapshot between the window's own work.
void BackupStrip::stepSnapshot() {
    if (!snapshot_->step(StepMs)) {
        showPercent(snapshot_->percent() * SnapshotShare / 100);
        return;
    }
    stepTimer_.stop();
    startArchiving();
}

void BackupStrip::startArchiving() {
    if (!snapshot_->whole()) {
        failEvery(snapshot_->fault());
        return;
    }
    archivePercent_ = 0;
    worker_ = QThread::create([this, member = snapshot_->member()] { archiveAll(member); });
    worker_->start();
    watchTimer_.start();
}

// On the worker: the archives one after the other from the snapshot; a
// failed one is noted and the next is still written.
void BackupStrip::archiveAll(const ArchiveMember& member) {
    const int count = archives_.size();
    for (int i = 0; i < count; ++i) {
        ArchiveWriter writer;
        writer.sizeLimit = MaxArchiveSize;
        writer.onProgress = [this, i, count](const QString&, int percent) {
            archivePercent_ = (i * 100 + percent) / count;
        };
        // A database beyond one volume goes on into the next volume beside it.
        writer.onNeedDisk = [](quint16) { return true; };
        const QString fault = BackupStore::archiveSnapshot(writer, member, archives_[i]);
        const std::lock_guard<std::mutex> hold(writtenLock_);
        written_ << Written{archives_[i], fault};
    }
}

void BackupStrip::watchArchiving() {
    showPercent(SnapshotShare + archivePercent_ * (100 - SnapshotShare) / 100);
    if (!worker_ || !worker_->isFinished())
        return;
    watchTimer_.stop();
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    QList<Written> written;
    {
        const std::lock_guard<std::mutex> hold(writtenLock_);
        written.swap(written_);
    }
    endBackup(written);
}

// Without a whole snapshot no archive can be written: each fails alike.
void BackupStrip::failEvery(const QString& fault) {
    QList<Written> written;
    for (const QString& archive : archives_)
        written << Written{archive, fault};
    endBackup(written);
}

// The archives written are noted in the audit trail; each failure is told.
void BackupStrip::endBackup(const QList<Written>& written) {
    snapshot_.reset();
    archives_.clear();
    hide();
    QStringList failures;
    for (const Written& w : written) {
        if (w.fault.isEmpty())
            StoreCall(owner(), [&] { BackupStore().noteArchive(w.archive); });
        else
            failures << w.fault;
    }
    emit finished();
    for (const QString& fault : failures)
        InfoBox(BackupFailure(fault), owner());
}

void BackupStrip::finishNow() {
    if (!running())
        return;
    if (!worker_) {
        stepTimer_.stop();
        snapshot_->finish();
        startArchiving();
    }
    if (worker_) {
        worker_->wait();
        watchArchiving();
    }
}

void BackupStrip::waitForEnd() {
    if (!running())
        return;
    QWidget notice(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    notice.setObjectName("backupWait");
    notice.setWindowTitle("每日備份");
    notice.setAttribute(Qt::WA_ShowWithoutActivating, false);
    auto* column = new QVBoxLayout(&notice);
    auto* message = new QLabel("每日備份尚未完成, 完成後程式才會關閉. 請稍候...", &notice);
    auto* progress = new QProgressBar(&notice);
    progress->setRange(0, 100);
    progress->setValue(bar->value());
    column->addWidget(message);
    column->addWidget(progress);
    connect(bar, &QProgressBar::valueChanged, progress, &QProgressBar::setValue);
    notice.resize(420, 110);
    notice.show();
    QEventLoop loop;
    connect(this, &BackupStrip::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void BackupStrip::showPercent(int percent) {
    bar->setValue(percent);
    text->setText(percent < SnapshotShare ? "每日備份: 正在複製資料庫, 可以繼續工作."
                                          : "每日備份: 正在寫入備份檔, 可以繼續工作.");
}
