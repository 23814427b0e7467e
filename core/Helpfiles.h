// Help pages: the centre's own copy in <database folder>/help wins; then
// the folder named by VELMO_HELP_DIR, the installed pages beside the
// program (../share/velmo/help) and the pages of the source tree.
//
// A page opens with the desktop's program for web pages; when there is
// none, in the program's own help window (THelpForm), shown modally.
#pragma once

#include <QString>
#include <QStringList>

class QAction;
class QWidget;

// The full name of an existing help page, or an empty text.
QString HelpFile(const QString& page);
// Opens the page; a page that is not installed is named in a message. The
// owner of the help window and the message is the active window when none
// is given.
void OpenHelp(const QString& page, QWidget* owner = nullptr);
// Opens every page found, in order. When the desktop has no program for
// them, the first is shown in the help window instead (its links lead on).
void OpenHelpPages(const QStringList& pages, QWidget* owner);
// Opens a file (a page, an exported file) with the desktop; when no program
// opens it, says so.
void OpenOrTell(const QString& path, QWidget* owner);
// The window's "說明 F1" action, opening its page.
QAction* AddHelpAction(QWidget* window, const QString& page);
