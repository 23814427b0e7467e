#include "Backupsnapshot.h"

#include "Backupstore.h"
#include "Engine.h"
#include "Messagedetails.h"
#include "Stepcopy.h"
#include "Velmodatabase.h"
#include "Velmoerror.h"
#include "Workfile.h"

#include <QFileInfo>

BackupSnapshot::BackupSnapshot(velmoDatabase& db) : db_(db) {}

BackupSnapshot::~BackupSnapshot() {
    // The copy lets go of its file before the file is removed.
    copy_.reset();
}

QString BackupSnapshot::begin() {
    if (!db_.isOpen())
        return fault_ = "資料庫未開啟.";
    file_ = std::make_unique<WorkFile>(BackupStore(db_).databaseFile(), "snapshot");
    if (!file_->made())
        return fault_ =
                   WithDetails("不能在資料庫所在的資料夾建立暫存檔. 請檢查資料夾的權限和磁碟空間.",
                               file_->error());
    try {
        copy_ = CopyRecordsInSteps(db_.engine(), file_->name());
    } catch (const velmoError& e) {
        fault_ = e.message();
    }
    return fault_;
}

bool BackupSnapshot::step(int milliseconds) {
    if (whole_ || !fault_.isEmpty())
        return true;
    if (!copy_)
        return true;
    try {
        whole_ = copy_->step(milliseconds);
    } catch (const velmoError& e) {
        fault_ = e.message();
        return true;
    } catch (const std::exception& e) {
        fault_ = WithDetails("不能複製資料庫作備份.", QString::fromUtf8(e.what()));
        return true;
    }
    return whole_;
}

bool BackupSnapshot::finish() {
    while (!step(1000)) {
    }
    return whole_;
}

int BackupSnapshot::percent() const {
    return copy_ ? copy_->percent() : 0;
}

ArchiveMember BackupSnapshot::member() const {
    return {file_ ? file_->name() : QString(),
            QFileInfo(BackupStore(db_).databaseFile()).fileName()};
}
