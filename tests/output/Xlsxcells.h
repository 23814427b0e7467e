// Reads the cells of the first sheet of an .xlsx file back (through the
// unzip tool), so tests can check what an export wrote.
#pragma once

#include <QMap>
#include <QString>

struct XlsxCell {
    QString value; // the text, or the number as written
    bool number = false;
    bool bold = false;
    QString numberFormat; // custom number format of the cell, if any
};

// Cells by reference ("A1", "B2"); empty when the file cannot be read.
QMap<QString, XlsxCell> ReadXlsxCells(const QString& fileName);
