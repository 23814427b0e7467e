#include "Studenthalves.h"

#include <SQLiteCpp/Database.h>

#include <QFile>

StudentHalves::StudentHalves(velmoDatabase& db) : db_(db) {
    if (db.onServer() || db.inTransaction())
        return;
    reader_ = std::make_unique<SQLite::Database>(QFile::encodeName(db.filePath()).toStdString(),
                                                 SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
    reader_->setBusyTimeout(3000);
}

StudentHalves::~StudentHalves() = default;

qint64 StudentHalves::middleStudent() {
    return db_
        .scalar("SELECT oid FROM Student ORDER BY oid LIMIT 1 OFFSET "
                "(SELECT COUNT(*) / 2 FROM Student)")
        .toLongLong();
}

velmoStatement StudentHalves::readerQuery(const std::string& sql) {
    return velmoStatement(*reader_, sql);
}
