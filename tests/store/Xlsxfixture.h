// Small .xlsx workbooks written member by member, so that a test can hold
// exactly the cell kinds and faults it is about (no spreadsheet writer is
// linked into the data layer's tests).
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

using ZipMembers = QList<QPair<QString, QByteArray>>;

// Writes the members into a zip archive at path.
void WriteZipForTest(const QString& path, const ZipMembers& members);

// The members of a workbook whose first sheet has the given <sheetData>
// content; sharedStrings is the list of <si> elements (may be empty);
// styles the <cellXfs> elements; date1904 switches the date system.
ZipMembers WorkbookMembers(const QString& sheetData, const QString& sharedStrings = QString(),
                           const QString& cellXfs = QString(), bool date1904 = false);
