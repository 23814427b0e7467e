#include "Storetestsupport.h"

#include "Clock.h"
#include "Velmodatabase.h"

#include <QDir>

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
