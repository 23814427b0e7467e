#include "Helpfiles.h"

#include "Desktopopen.h"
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
#include <QPointer>
#include <memory>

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
    // The desktop may report late that it has no program for web pages;
    // the help window then shows the first page, once.
    QPointer<QWidget> guard(owner);
    auto shown = std::make_shared<bool>(false);
    for (const QString& file : files)
        OpenWithDesktopOr(file, [guard, shown, first = files.first()] {
            if (*shown)
                return;
            *shown = true;
            showInHelpWindow(first, guard);
        });
}

void OpenOrTell(const QString& path, QWidget* owner) {
    QPointer<QWidget> guard(ownerOr(owner));
    OpenWithDesktopOr(path, [guard, path] { InfoBox("沒有程式可以開啟 " + path + ".", guard); });
}

QAction* AddHelpAction(QWidget* window, const QString& page) {
    return MakeAction(window, "helpAction", "說明 F1", Qt::Key_F1,
                      [window, page] { OpenHelp(page, window); });
}
