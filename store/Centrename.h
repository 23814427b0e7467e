// The centre name: shown by the main window and the first heading of every
// printout. It is kept in the database (table Setting), so it travels with
// the backups.
#pragma once

#include <QString>

class velmoDatabase;

QString CentreName(velmoDatabase& db);
// The name kept in the program's database, read inside a read guard (a
// database fault comes back as a velmoError); empty when no database is
// open.
QString CentreName();
// Stores the name; the caller commits.
void SetCentreName(velmoDatabase& db, const QString& name);
// True once a name has been stored (even an empty one).
bool HasCentreName(velmoDatabase& db);
