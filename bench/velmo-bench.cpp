// velmo-bench: the speed and memory of the heavy operations on a large
// centre. Copies the given Tavelin.vel into a fresh temporary folder, runs
// every measurement there on the offscreen platform, and prints a table of
// each operation's median time, its floor, their ratio and its target.
// Exit status 0 when every target holds, 1 when one fails, 2 on an error.
//
//   velmo-bench [--runs N] path/to/Tavelin.vel
#include "Benchtable.h"
#include "Feesbench.h"
#include "Largecentrebench.h"
#include "Velmoapplication.h"
#include "Velmodatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

struct Options {
    QString database = "Tavelin.vel";
    int runs = 5;
};

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (argv[i][0] == '-') {
            return false;
        } else {
            options.database = QString::fromLocal8Bit(argv[i]);
        }
    }
    return true;
}

// The offscreen platform's notes that it cannot size windows as a desktop
// would are left out of the table.
void quietPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.contains("propagateSizeHints"))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: velmo-bench [--runs N] path/to/Tavelin.vel\n");
        return 2;
    }
    const QString source = QFileInfo(options.database).absoluteFilePath();
    if (!QFileInfo::exists(source)) {
        std::fprintf(stderr, "velmo-bench: %s not found\n", qPrintable(source));
        return 2;
    }
    // A folder of its own for the copy, the archives, the exports and the
    // second-copy lock, so that a running velmo is never touched.
    QTemporaryDir work(QDir::tempPath() + "/velmo-bench-XXXXXX");
    if (!work.isValid() || !QDir().mkpath(work.filePath("run")) ||
        !QFile::setPermissions(work.filePath("run"),
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        std::fprintf(stderr, "velmo-bench: cannot make a temporary folder\n");
        return 2;
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(work.filePath("run")));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    Database();
    qInstallMessageHandler(quietPlatformNotes);
    velmoApplication app(argc, argv);
    if (!QFile::copy(source, work.filePath("Tavelin.vel")) || !QDir::setCurrent(work.path())) {
        std::fprintf(stderr, "velmo-bench: cannot copy %s into %s\n", qPrintable(source),
                     qPrintable(work.path()));
        return 2;
    }
    std::printf("velmo-bench: %s, median of %d runs each, in %s\n\n", qPrintable(source),
                options.runs, qPrintable(work.path()));

    BenchTable table;
    bool ok = false;
    {
        LargeCentreBench bench(options.runs);
        if (!bench.run(table)) {
            std::fprintf(stderr, "velmo-bench: %s\n", qPrintable(bench.error()));
            return 2;
        }
        MeasureFees(table, options.runs);
        ok = table.print();
        for (const QString& text : bench.unexpectedMessages())
            std::printf("  message shown: %s\n", qPrintable(text));
    }
    Database().close();
    return ok ? 0 : 1;
}
