// Writes a demonstration centre into Tavelin.vel in the current folder
// (which must not hold one yet): "velmo-demo" for a small centre,
// "velmo-demo --large" for years of records, "velmo-demo --large --scale 4"
// for a centre four times as large over the same years.
#include "Demodata.h"
#include "Velmodatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool large = arguments.contains("--large");
    int scale = 1;
    const qsizetype scaleAt = arguments.indexOf("--scale");
    if (scaleAt >= 0) {
        bool ok = false;
        scale = arguments.value(scaleAt + 1).toInt(&ok);
        if (!ok || scale < 1) {
            std::fprintf(stderr, "velmo-demo: --scale 需要一個正整數.\n");
            return 1;
        }
    }
    if (QFile::exists("Tavelin.vel")) {
        std::fprintf(stderr, "velmo-demo: Tavelin.vel 已存在, 請在空的資料夾執行.\n");
        return 1;
    }
    velmoDatabase& db = Database();
    if (!db.open("Tavelin")) {
        std::fprintf(stderr, "velmo-demo: %s\n", qPrintable(db.lastError()));
        return 1;
    }
    const DemoCounts c = GenerateDemo(db, ScaledDemo(large ? LargeDemo() : SmallDemo(), scale));
    std::printf("teachers %d, students %d, courses %d, lessons %d, attendances %d\n", c.teachers,
                c.students, c.courses, c.lessons, c.attendances);
    db.close();
    return 0;
}
