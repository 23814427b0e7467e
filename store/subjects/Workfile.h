// A hidden work file beside the database (".Tavelin.vel.snapshot.XXXXXX"),
// removed with its journal files unless kept. BackupStore::removeLeftovers
// knows these names and removes what a crash left behind.
#pragma once

#include <QString>
#include <QTemporaryFile>

class WorkFile {
public:
    // purpose is one of "snapshot", "restore" and "fresh".
    WorkFile(const QString& database, const QString& purpose);
    ~WorkFile();
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;

    bool made() const { return made_; }
    QString name() const { return file_.fileName(); }
    QString error() const { return file_.errorString(); }
    void keep() { kept_ = true; }

private:
    QTemporaryFile file_;
    bool made_ = false;
    bool kept_ = false;
};
