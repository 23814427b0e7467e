// A register read from a spreadsheet (.xlsx) or a comma-separated file:
// its rows as texts, each with the row number the clerk sees in a
// spreadsheet program, so that every problem can name its row.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

struct SheetRow {
    int number = 0; // 1 for the first row of the file
    QStringList cells;

    bool isBlank() const;
};
using SheetRows = QVector<SheetRow>;

// How the texts of a comma-separated file are encoded.
enum class TextEncoding {
    Detect, // UTF-8 when the bytes are valid UTF-8, code page 950 otherwise
    Utf8,
    Cp950
};

// Reads a .xlsx workbook (its first sheet) or a comma-separated file,
// whichever the file is, whatever its name ends with. Returns the reason in
// the clerk's words when the file cannot be read; empty when it was read.
QString ReadSheetFile(const QString& fileName, TextEncoding encoding, SheetRows& rows);
