// The centre name: shown by the main window and the first heading of every
// printout. It is kept in the database (table Setting), so it travels with
// the backups.
#pragma once

#include <QString>

class velmoDatabase;

QString CentreName(velmoDatabase& db);
// Stores the name; the caller commits.
void SetCentreName(velmoDatabase& db, const QString& name);
// True once a name has been stored (even an empty one).
bool HasCentreName(velmoDatabase& db);
