// Writes a demonstration centre into Tavelin.vel in the current folder
// (which must not hold one yet): "velmo-demo" for a small centre,
// "velmo-demo --large" for years of records.
#include "Demodata.h"
#include "Velmodatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool large = app.arguments().contains("--large");
    if (QFile::exists("Tavelin.vel")) {
        std::fprintf(stderr, "velmo-demo: Tavelin.vel 已存在, 請在空的資料夾執行.\n");
        return 1;
    }
    velmoDatabase& db = Database();
    if (!db.open("Tavelin")) {
        std::fprintf(stderr, "velmo-demo: %s\n", qPrintable(db.lastError()));
        return 1;
    }
    const DemoCounts c = GenerateDemo(db, large ? LargeDemo() : SmallDemo());
    std::printf("teachers %d, students %d, courses %d, lessons %d, attendances %d\n", c.teachers,
                c.students, c.courses, c.lessons, c.attendances);
    db.close();
    return 0;
}
