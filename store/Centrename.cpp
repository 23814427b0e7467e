#include "Centrename.h"

#include "Velmodatabase.h"
#include "Writetransaction.h"

QString CentreName(velmoDatabase& db) {
    return db.scalar("SELECT value FROM Setting WHERE name = 'centreName'").toString();
}

QString CentreName() {
    velmoDatabase& db = Database();
    if (!db.isOpen())
        return QString();
    return Read(db, [&] { return CentreName(db); });
}

void SetCentreName(velmoDatabase& db, const QString& name) {
    db.execute("INSERT INTO Setting(name, value) VALUES('centreName', ?) "
               "ON CONFLICT(name) DO UPDATE SET value = excluded.value",
               {name});
}

bool HasCentreName(velmoDatabase& db) {
    return db.scalar("SELECT count(*) FROM Setting WHERE name = 'centreName'").toLongLong() > 0;
}
