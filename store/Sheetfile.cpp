#include "Sheetfile.h"

#include "Csvreader.h"
#include "Xlsxreader.h"

#include <QFile>

bool SheetRow::isBlank() const {
    for (const QString& cell : cells)
        if (!cell.trimmed().isEmpty())
            return false;
    return true;
}

namespace {

// A .xlsx workbook is a zip archive; its first bytes say so.
bool startsLikeZip(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(4) == QByteArray("PK\x03\x04", 4);
}

} // namespace

QString ReadSheetFile(const QString& fileName, TextEncoding encoding, SheetRows& rows) {
    rows.clear();
    if (!QFile::exists(fileName))
        return "找不到檔案 " + fileName + ".";
    if (startsLikeZip(fileName))
        return ReadXlsxFile(fileName, rows);
    return ReadCsvFile(fileName, encoding, rows);
}
