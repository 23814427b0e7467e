// Commits the numbered changes of Changestream.h to the database in the
// folder given, one transaction each, and prints each change's number on a
// line of its own as soon as commit() has returned. The crash test kills it
// at random moments.
//
//   velmo_crashdriver <folder> <first change> [<count>]
#include "Changestream.h"
#include "Velmodatabase.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <limits>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: velmo_crashdriver <folder> <first change> [<count>]\n");
        return 2;
    }
    if (!QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "no folder %s\n", argv[1]);
        return 2;
    }
    const int first = std::atoi(argv[2]);
    const int count = argc > 3 ? std::atoi(argv[3]) : std::numeric_limits<int>::max() - first;
    velmoDatabase& db = Database();
    if (!db.open("Tavelin")) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(db.lastError()));
        return 1;
    }
    for (int n = first; n - first < count; ++n) {
        ApplyChange(n, db);
        db.commit();
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
    return 0;
}
