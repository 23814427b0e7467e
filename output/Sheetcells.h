// How the texts of a grid become typed spreadsheet cells. A column whose
// data cells all read as numbers is written as numbers, one whose cells
// all read as dates, date and time or time of day (in the forms the
// windows show them) as date values with a date format; everything else
// stays text. The heading row is written as headings.
#pragma once

#include "Exportfiles.h"

#include <QDateTime>
#include <QVector>

class TVelmoExcel;

struct SheetColumn {
    enum Kind { Text, Number, Date, DateTime, Time };
    Kind kind = Text;
    int decimals = 0; // numbers: the most decimals of any cell
};

// The kind of one column from its data cells (empty cells and labels
// ending in ":" do not count).
SheetColumn SheetColumnOf(const QStringList& cells);

// A text as a number when it reads as one ("1,234.50", "-3"); false else.
bool SheetNumber(const QString& text, double& value);
// A text as a date value of the kind given; false when it does not read so.
bool SheetDate(const QString& text, SheetColumn::Kind kind, QDateTime& value);
// The spreadsheet number format of a typed column ("#,##0.00",
// "dd/mm/yyyy hh:mm"); empty for text and whole numbers.
QString SheetFormat(const SheetColumn& column);

struct SheetLayout {
    int headingRow = -1;   // index of the heading row in the table, -1 none
    int amountsAfter = -1; // columns after this index: bold "#,##0.00" amounts
    QVector<int> widths;   // screen pixels per column; the rest fitted to the texts
};

// Writes the table from sheet row firstSheetRow on (column 1 on). Rows
// before the heading are titles (bold); rows after it are data, typed
// column by column.
void PutSheetTable(TVelmoExcel& excel, const TextTable& rows, int firstSheetRow,
                   const SheetLayout& layout);
