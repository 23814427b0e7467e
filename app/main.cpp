// velmo: the office program of a tutorial centre. Runs in the folder that
// holds the centre's database.
#include "Tmainform.h"
#include "Velmoapplication.h"
#include "Velmodatabase.h"

#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

const char* const NoDisplayLine = "velmo: 沒有可用的顯示器 (DISPLAY), 請在桌面環境中執行.\n";

bool hasDisplay() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Messages of the platform while the application object connects to the
// display; shown only when the connection succeeds.
QStringList startupMessages;

// While the application object connects to the display, a fatal message
// from the platform (a display that is named but cannot be reached) ends
// the program with one clear line instead of an abort.
void displayFailureHandler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
        std::fputs(NoDisplayLine, stderr);
        std::fflush(stderr);
        std::_Exit(2);
    }
    startupMessages << text;
}

} // namespace

int main(int argc, char** argv) {
    if (!hasDisplay()) {
        std::fputs(NoDisplayLine, stderr);
        return 2;
    }
    // The database object exists before any window and outlives them all.
    Database();
    QtMessageHandler previous = qInstallMessageHandler(displayFailureHandler);
    velmoApplication app(argc, argv);
    qInstallMessageHandler(previous);
    for (const QString& text : startupMessages)
        std::fprintf(stderr, "%s\n", qPrintable(text));
    try {
        TMainForm mainForm;
        mainForm.show();
        return app.exec();
    } catch (...) {
        // An error during start-up itself: shown like any other, then the
        // program ends.
        ReportException(std::current_exception());
        return 1;
    }
}
