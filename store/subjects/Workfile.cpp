#include "Workfile.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A hidden temporary name beside file, for work on its behalf.
QString HiddenNameBeside(const QString& file, const QString& purpose) {
    const QFileInfo info(file);
    return info.absolutePath() + "/." + info.fileName() + "." + purpose + ".XXXXXX";
}

// The journal files SQLite may leave beside a database file.
const char* const JournalEndings[] = {"-journal", "-wal", "-shm"};

} // namespace

WorkFile::WorkFile(const QString& database, const QString& purpose)
    : file_(HiddenNameBeside(database, purpose)) {
    file_.setAutoRemove(false);
    made_ = file_.open();
    file_.close();
}

WorkFile::~WorkFile() {
    if (!made_)
        return;
    for (const char* ending : JournalEndings)
        QFile::remove(name() + ending);
    if (!kept_)
        QFile::remove(name());
}
