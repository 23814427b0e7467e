// Opens the database "Tavelin" in the folder given, as the program does,
// prints "open", "second copy" or "refused: <reason>" and keeps it until its
// standard input closes. The lock tests run it as another copy of the
// program, with runtime folders of their choosing.
//
//   velmo_opendriver <folder>
#include "Velmodatabase.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2 || !QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: velmo_opendriver <folder>\n");
        return 2;
    }
    velmoDatabase& db = Database();
    if (db.open("Tavelin"))
        std::printf(db.attachedProcesses() >= 2 ? "second copy\n" : "open\n");
    else
        std::printf("refused: %s\n", qPrintable(db.lastError()));
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
