// Help pages: the centre's own copy in <database folder>/help wins; then
// the folder named by VELMO_HELP_DIR, the installed pages beside the
// program (../share/velmo/help) and the pages of the source tree.
#pragma once

#include <QString>

// The full name of an existing help page, or an empty text.
QString HelpFile(const QString& page);
// Opens the page with the desktop when it exists; nothing otherwise.
void OpenHelp(const QString& page);
