// Reads the first sheet of an .xlsx file back (through the unzip tool), so
// tests can check what an export wrote: cell values and types, their
// formats, the column widths and the rows kept in view.
#pragma once

#include <QMap>
#include <QString>

struct XlsxCell {
    QString value; // the text, or the number as written
    bool number = false;
    bool bold = false;
    bool shaded = false;  // a solid background fill
    QString numberFormat; // custom number format of the cell, if any
    // A number shown as a date or time (a format of days, months, years
    // or hours).
    bool isDate() const;
};

struct XlsxSheet {
    QMap<QString, XlsxCell> cells; // by reference ("A1", "B2")
    QMap<int, double> widths;      // column (from 1) -> width in characters
    int frozenRows = 0;            // rows kept in view while scrolling
};

// Cells by reference ("A1", "B2"); empty when the file cannot be read.
QMap<QString, XlsxCell> ReadXlsxCells(const QString& fileName);
XlsxSheet ReadXlsxSheet(const QString& fileName);
