// Exports of the list and report windows to spreadsheet and comma-separated
// files, with their questions and the offer to open the file.
#pragma once

class QWidget;
class StringGrid;

enum class ExportForm { Report, List };
enum class PersonKind { Students, Teachers };

// Report form: summary and detail reports (.csv or .xls by the name's
// ending); list form: the course list (always a spreadsheet).
void ExportGrid(QWidget* owner, StringGrid* grid, ExportForm form);
// The students or teachers listed in the grid (oid in column 0), read again
// from the database, one sheet row each from row 2.
void ExportPersonRecords(QWidget* owner, StringGrid* grid, PersonKind kind);
