#include "Helpfiles.h"

#include "Platformseams.h"
#include "Velmodatabase.h"

#include <QCoreApplication>
#include <QFileInfo>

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
            return file.absoluteFilePath();
    }
    return QString();
}

void OpenHelp(const QString& page) {
    const QString file = HelpFile(page);
    if (!file.isEmpty())
        OpenWithDesktop(file);
}
