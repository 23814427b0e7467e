#include "Helpfiles.h"

#include "Messageboxes.h"
#include "Modalseam.h"
#include "Platformseams.h"
#include "Thelpform.h"
#include "Velmodatabase.h"
#include "Windowactions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QWidget* ownerOr(QWidget* owner) {
    if (owner)
        return owner;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

void showInHelpWindow(const QString& file, QWidget* owner) {
    THelpForm form(owner, file);
    ShowModal(&form);
}

} // namespace

QString HelpFile(const QString& page) {
    QStringList folders;
    if (!Database().databaseFolder.isEmpty())
        folders << Database().databaseFolder + "/help";
    if (qEnvironmentVariableIsSet("VELMO_HELP_DIR"))
        folders << qEnvironmentVariable("VELMO_HELP_DIR");
    folders << QCoreApplication::applicationDirPath() + "/../share/velmo/help";
#ifdef VELMO_SOURCE_HELP_DIR
    folders << QStringLiteral(VELMO_SOURCE_HELP_DIR);
#endif
    for (const QString& folder : folders) {
        const QFileInfo file(folder + "/" + page);
        if (file.isFile())
            return QDir::cleanPath(file.absoluteFilePath());
    }
    return QString();
}

void OpenHelp(const QString& page, QWidget* owner) {
    OpenHelpPages({page}, owner);
}

void OpenHelpPages(const QStringList& pages, QWidget* owner) {
    owner = ownerOr(owner);
    QStringList files;
    for (const QString& page : pages) {
        const QString file = HelpFile(page);
        if (!file.isEmpty())
            files << file;
    }
    if (files.isEmpty()) {
        InfoBox("找不到說明檔 " + pages.value(0) + ".", owner);
        return;
    }
    bool opened = false;
    for (const QString& file : files)
        opened = OpenWithDesktop(file) || opened;
    if (!opened)
        showInHelpWindow(files.first(), owner);
}

void OpenOrTell(const QString& path, QWidget* owner) {
    if (!OpenWithDesktop(path))
        InfoBox("沒有程式可以開啟 " + path + ".", ownerOr(owner));
}

QAction* AddHelpAction(QWidget* window, const QString& page) {
    return MakeAction(window, "helpAction", "說明 F1", Qt::Key_F1,
                      [window, page] { OpenHelp(page, window); });
}
