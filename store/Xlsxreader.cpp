#include "Xlsxreader.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <archive.h>
#include <archive_entry.h>

#include <cmath>
#include <memory>

namespace {

const QString NotWorkbook = "這檔案不是試算表 (.xlsx) 檔案.";
const QString Damaged = "試算表檔案不完整或已損壞, 不能讀取.";
// Members larger than this are not a register the centre keeps; the limit
// keeps a crafted archive from filling the memory.
constexpr qint64 MemberLimit = 256LL * 1024 * 1024;

using Members = QHash<QString, QByteArray>;

// The members a sheet needs, read from the zip. Worksheets are kept all,
// since which one is first is known only from the workbook.
bool wanted(const QString& name) {
    return name == "xl/workbook.xml" || name == "xl/_rels/workbook.xml.rels" ||
           name == "xl/sharedStrings.xml" || name == "xl/styles.xml" ||
           name.startsWith("xl/worksheets/");
}

QString readMembers(const QString& fileName, Members& members) {
    std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(a.get());
    if (archive_read_open_filename(a.get(), fileName.toLocal8Bit().constData(), 64 * 1024) !=
        ARCHIVE_OK)
        return NotWorkbook;
    archive_entry* entry = nullptr;
    bool any = false;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            return any ? Damaged : NotWorkbook;
        any = true;
        const QString name = QString::fromUtf8(archive_entry_pathname_utf8(entry)
                                                   ? archive_entry_pathname_utf8(entry)
                                                   : archive_entry_pathname(entry));
        if (!wanted(name))
            continue;
        QByteArray data;
        char buffer[64 * 1024];
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), buffer, sizeof buffer);
            if (n < 0)
                return Damaged;
            if (n == 0)
                break;
            data.append(buffer, n);
            if (data.size() > MemberLimit)
                return "試算表太大, 不能讀取.";
        }
        members.insert(name, data);
    }
    return any ? QString() : NotWorkbook;
}

// The texts of the <t> elements inside the current element (<si> or <is>),
// phonetic runs left out; the reader stops at the element's end.
QString textOfRuns(QXmlStreamReader& xml) {
    QString text;
    int depth = 1, phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"t" && phonetic == 0) {
                text += xml.readElementText(); // also reads its end
                continue;
            }
            if (xml.name() == u"rPh")
                ++phonetic;
            ++depth;
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            --depth;
        }
    }
    return text;
}

bool readSharedStrings(const QByteArray& data, QStringList& strings) {
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si")
            strings << textOfRuns(xml);
    }
    return !xml.hasError();
}

// Whether a number format shows a date, a time, or both.
enum DateKind { NotDate = 0, DateOnly = 1, TimeOnly = 2, DateAndTime = 3 };

DateKind kindOfFormatCode(QString code) {
    code.remove(QRegularExpression(R"("[^"]*"|\[[^\]hHmMsS]*\]|\\.)"));
    code = code.toLower();
    const bool date =
        code.contains('y') || code.contains('d') || code.contains(u'年') || code.contains(u'日');
    const bool time = code.contains('h') || code.contains('s');
    return DateKind((date ? DateOnly : 0) | (time ? TimeOnly : 0));
}

DateKind kindOfBuiltinFormat(int id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return DateOnly;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return TimeOnly;
    if (id == 22)
        return DateAndTime;
    return NotDate;
}

// The date kind of every cell style (index of <xf> in <cellXfs>).
bool readStyles(const QByteArray& data, QVector<DateKind>& styles) {
    QXmlStreamReader xml(data);
    QHash<int, DateKind> custom;
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"numFmt")
                custom.insert(xml.attributes().value("numFmtId").toInt(),
                              kindOfFormatCode(xml.attributes().value("formatCode").toString()));
            else if (xml.name() == u"cellXfs")
                inCellXfs = true;
            else if (inCellXfs && xml.name() == u"xf") {
                const int id = xml.attributes().value("numFmtId").toInt();
                styles << (custom.contains(id) ? custom.value(id) : kindOfBuiltinFormat(id));
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    return !xml.hasError();
}

struct Workbook {
    QString firstSheetId;
    bool date1904 = false;
};

bool readWorkbook(const QByteArray& data, Workbook& book) {
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"workbookPr") {
            const QStringView v = xml.attributes().value("date1904");
            book.date1904 = v == u"1" || v == u"true";
        } else if (xml.name() == u"sheet" && book.firstSheetId.isEmpty()) {
            for (const QXmlStreamAttribute& at : xml.attributes())
                if (at.name() == u"id")
                    book.firstSheetId = at.value().toString();
        }
    }
    return !xml.hasError();
}

QString sheetTarget(const QByteArray& rels, const QString& id) {
    QXmlStreamReader xml(rels);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"Relationship" &&
            xml.attributes().value("Id") == id) {
            QString target = xml.attributes().value("Target").toString();
            return target.startsWith('/') ? target.mid(1) : "xl/" + target;
        }
    }
    return QString();
}

QString dateText(double serial, DateKind kind, bool date1904) {
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const double days = std::floor(serial);
    const qint64 seconds = std::llround((serial - days) * 86400.0);
    QDateTime at(base.addDays(qint64(days)), QTime(0, 0));
    at = at.addSecs(seconds);
    if (kind == DateOnly)
        return at.date().toString("yyyy-MM-dd");
    if (kind == TimeOnly)
        return at.time().toString("HH:mm");
    return at.toString("yyyy-MM-dd HH:mm");
}

// "C12" -> column 2 (0-based); -1 when the reference has no letters.
int columnOfReference(QStringView ref) {
    int col = 0, letters = 0;
    for (const QChar c : ref) {
        if (!c.isLetter())
            break;
        col = col * 26 + (c.toUpper().unicode() - 'A' + 1);
        ++letters;
    }
    return letters ? col - 1 : -1;
}

struct SheetContext {
    QStringList shared;
    QVector<DateKind> styles;
    bool date1904 = false;
};

QString cellText(const QString& type, const QString& value, const QString& inlineText, int style,
                 const SheetContext& ctx, bool& ok) {
    ok = true;
    if (type == "s") {
        const int index = value.toInt(&ok);
        ok = ok && index >= 0 && index < ctx.shared.size();
        return ok ? ctx.shared[index] : QString();
    }
    if (type == "inlineStr")
        return inlineText;
    if (type == "b")
        return value == "1" ? "TRUE" : "FALSE";
    if (type == "d") {
        const QDateTime at = QDateTime::fromString(value, Qt::ISODate);
        return !at.isValid()              ? value
               : at.time() == QTime(0, 0) ? at.date().toString("yyyy-MM-dd")
                                          : at.toString("yyyy-MM-dd HH:mm");
    }
    if (type == "str" || type == "e" || value.isEmpty())
        return value;
    const double number = value.toDouble(&ok);
    if (!ok)
        return QString();
    const DateKind kind = style >= 0 && style < ctx.styles.size() ? ctx.styles[style] : NotDate;
    return kind == NotDate ? SpreadsheetNumberText(number) : dateText(number, kind, ctx.date1904);
}

bool readSheet(const QByteArray& data, const SheetContext& ctx, SheetRows& rows) {
    QXmlStreamReader xml(data);
    SheetRow* row = nullptr;
    int nextRow = 1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            const int r = xml.attributes().value("r").toInt();
            rows << SheetRow{r > 0 ? r : nextRow, {}};
            row = &rows.last();
            nextRow = row->number + 1;
        } else if (xml.name() == u"c" && row) {
            const QXmlStreamAttributes at = xml.attributes();
            const QString type = at.value("t").toString();
            const int style = at.hasAttribute("s") ? at.value("s").toInt() : -1;
            int col = columnOfReference(at.value("r"));
            if (col < 0)
                col = row->cells.size();
            QString value, inlineText;
            while (xml.readNextStartElement()) {
                if (xml.name() == u"v")
                    value = xml.readElementText();
                else if (xml.name() == u"is")
                    inlineText = textOfRuns(xml);
                else
                    xml.skipCurrentElement();
            }
            bool ok = true;
            const QString text = cellText(type, value, inlineText, style, ctx, ok);
            if (!ok)
                return false;
            while (row->cells.size() <= col)
                row->cells << QString();
            row->cells[col] = text;
        }
    }
    return !xml.hasError();
}

} // namespace

QString SpreadsheetNumberText(double value) {
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

QString ReadXlsxFile(const QString& fileName, SheetRows& rows) {
    rows.clear();
    Members members;
    const QString reason = readMembers(fileName, members);
    if (!reason.isEmpty())
        return reason;
    Workbook book;
    if (!members.contains("xl/workbook.xml"))
        return NotWorkbook;
    if (!readWorkbook(members.value("xl/workbook.xml"), book))
        return Damaged;
    QString target = sheetTarget(members.value("xl/_rels/workbook.xml.rels"), book.firstSheetId);
    if (!members.contains(target))
        target = "xl/worksheets/sheet1.xml";
    if (!members.contains(target))
        return Damaged;
    SheetContext ctx;
    ctx.date1904 = book.date1904;
    if (members.contains("xl/sharedStrings.xml") &&
        !readSharedStrings(members.value("xl/sharedStrings.xml"), ctx.shared))
        return Damaged;
    if (members.contains("xl/styles.xml") &&
        !readStyles(members.value("xl/styles.xml"), ctx.styles))
        return Damaged;
    if (!readSheet(members.value(target), ctx, rows)) {
        rows.clear();
        return Damaged;
    }
    return QString();
}
