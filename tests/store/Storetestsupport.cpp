#include "Storetestsupport.h"

#include "Clock.h"
#include "Velmodatabase.h"

#include <QDir>
#include <QFile>

FreshDatabase::FreshDatabase() : previous_(QDir::currentPath()) {
    velmoDatabase& db = Database();
    db.close();
    db.databaseFolder.clear();
    QDir::setCurrent(dir_.path());
    if (!db.open("Tavelin"))
        qFatal("cannot open the test database: %s", qPrintable(db.lastError()));
}

FreshDatabase::~FreshDatabase() {
    Database().close();
    Database().databaseFolder.clear();
    QDir::setCurrent(previous_);
    SetClockForTest(0);
}

QStringList StoredRows(velmoDatabase& db, const QStringList& except) {
    QStringList rows;
    for (const auto& table : Schema::tables()) {
        const QString name = QString::fromStdString(table.name);
        if (except.contains(name))
            continue;
        SQLite::Statement q = db.query("SELECT * FROM " + table.name);
        while (q.executeStep()) {
            QStringList cells;
            for (int i = 0; i < q.getColumnCount(); ++i)
                cells << QString::fromStdString(q.getColumn(i).getString());
            rows << name + ": " + cells.join(" | ");
        }
    }
    db.commit();
    rows.sort();
    return rows;
}

QByteArray BytesOfFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QStringList HiddenFilesIn(const QString& folder) {
    return QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden | QDir::System);
}
