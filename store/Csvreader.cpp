#include "Csvreader.h"

#include "Cp950.h"
#include "Wholefile.h"

#include <QFile>
#include <QStringDecoder>

namespace {

const QByteArray Utf8Mark("\xEF\xBB\xBF");

bool validUtf8(const QByteArray& bytes, QString& text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

// The separator of a file: a comma, unless the first line has none and has
// tabs or semicolons (files saved by some spreadsheet programs).
QChar separatorOf(const QString& text) {
    const QString first = text.left(text.indexOf('\n'));
    if (first.contains(','))
        return ',';
    if (first.contains('\t'))
        return '\t';
    if (first.contains(';'))
        return ';';
    return ',';
}

QString quoted(const QString& field) {
    if (!field.contains(',') && !field.contains('"') && !field.contains('\n') &&
        !field.contains('\r'))
        return field;
    return '"' + QString(field).replace('"', "\"\"") + '"';
}

} // namespace

QString DecodeCsvText(const QByteArray& bytes, TextEncoding encoding, QString& text) {
    if (bytes.contains('\0'))
        return "這檔案不是試算表 (.xlsx) 或 CSV 檔案.";
    if (bytes.startsWith(Utf8Mark))
        encoding = TextEncoding::Utf8;
    const QByteArray body = bytes.startsWith(Utf8Mark) ? bytes.mid(Utf8Mark.size()) : bytes;
    if (encoding != TextEncoding::Cp950 && validUtf8(body, text))
        return QString();
    if (encoding == TextEncoding::Utf8)
        return "檔案的文字不是 UTF-8 編碼, 請選擇 Big5 (950) 編碼再試.";
    if (FromCp950(body, text))
        return QString();
    return encoding == TextEncoding::Cp950
               ? "檔案的文字不是 Big5 (950) 編碼, 請選擇 UTF-8 編碼再試."
               : "檔案的文字既不是 UTF-8 也不是 Big5 (950) 編碼, 不能讀取.";
}

QString ParseCsvText(const QString& text, SheetRows& rows) {
    rows.clear();
    const QChar separator = separatorOf(text);
    SheetRow row{1, {}};
    QString field;
    bool inQuotes = false;
    bool rowStarted = false;
    int quoteRow = 0;
    const auto endField = [&] {
        row.cells << field;
        field.clear();
    };
    const auto endRow = [&] {
        endField();
        rows << row;
        row = SheetRow{row.number + 1, {}};
        rowStarted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                field += c;
            }
            continue;
        }
        rowStarted = true;
        if (c == '"' && field.isEmpty()) {
            inQuotes = true;
            quoteRow = row.number;
        } else if (c == separator) {
            endField();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            endRow();
        } else {
            field += c;
        }
    }
    if (inQuotes)
        return QString("檔案不完整: 第 %1 行的引號沒有結束, 檔案可能被截斷.").arg(quoteRow);
    if (rowStarted)
        endRow();
    return QString();
}

QString ReadCsvFile(const QString& fileName, TextEncoding encoding, SheetRows& rows) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return "不能開啟檔案 " + fileName + " (" + file.errorString() + ").";
    QString text;
    const QString reason = DecodeCsvText(file.readAll(), encoding, text);
    return reason.isEmpty() ? ParseCsvText(text, rows) : reason;
}

QString WriteQuotedCsvFile(const QString& fileName, const QVector<QStringList>& rows) {
    QByteArray bytes = Utf8Mark;
    for (const QStringList& row : rows) {
        QStringList fields;
        for (const QString& cell : row)
            fields << quoted(cell);
        bytes += fields.join(',').toUtf8() + "\r\n";
    }
    QString error;
    if (!WriteWholeFile(fileName, bytes, &error))
        return "無法寫入檔案 " + fileName + " (" + error + ").";
    return QString();
}
