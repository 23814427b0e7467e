// velmo: the office program of a tutorial centre. Runs in the folder that
// holds the centre's database.
#include "Tmainform.h"
#include "Velmoapplication.h"
#include "Velmodatabase.h"

#include <cstdio>

namespace {

bool hasDisplay() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv) {
    if (!hasDisplay()) {
        std::fprintf(stderr, "velmo: 沒有顯示器 (DISPLAY 未設定), 請在桌面環境中執行.\n");
        return 2;
    }
    // The database object exists before any window and outlives them all.
    Database();
    try {
        velmoApplication app(argc, argv);
        TMainForm mainForm;
        mainForm.show();
        return app.exec();
    } catch (...) {
        ReportException(std::current_exception());
        return 1;
    }
}
