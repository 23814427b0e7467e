#include "Xlsxcells.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QVector>
#include <QXmlStreamReader>

namespace {

QByteArray member(const QString& file, const QString& name) {
    QProcess unzip;
    unzip.start("unzip", {"-p", file, name});
    unzip.waitForFinished();
    return unzip.readAllStandardOutput();
}

QStringList sharedStrings(const QString& file) {
    QStringList out;
    QXmlStreamReader xml(member(file, "xl/sharedStrings.xml"));
    QString current;
    bool inItem = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si") {
            inItem = true;
            current.clear();
        } else if (xml.isStartElement() && xml.name() == u"t" && inItem) {
            current += xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == u"si") {
            out << current;
            inItem = false;
        }
    }
    return out;
}

// Per cell style index: bold flag, fill and number format text.
struct Style {
    bool bold = false;
    bool shaded = false;
    QString format;
};

QVector<Style> styles(const QString& file) {
    QXmlStreamReader xml(member(file, "xl/styles.xml"));
    QMap<int, QString> formats;
    QVector<bool> fontBold;
    QVector<bool> fillSolid;
    QVector<Style> out;
    QString section;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == u"numFmt")
            formats[xml.attributes().value("numFmtId").toInt()] =
                xml.attributes().value("formatCode").toString();
        else if (name == u"fonts" || name == u"fills" || name == u"cellXfs" ||
                 name == u"cellStyleXfs")
            section = name.toString();
        else if (name == u"font" && section == "fonts")
            fontBold << false;
        else if (name == u"b" && section == "fonts" && !fontBold.isEmpty())
            fontBold.last() = true;
        else if (name == u"patternFill" && section == "fills")
            fillSolid << (xml.attributes().value("patternType") == u"solid");
        else if (name == u"xf" && section == "cellXfs") {
            const int font = xml.attributes().value("fontId").toInt();
            const int fill = xml.attributes().value("fillId").toInt();
            const int fmt = xml.attributes().value("numFmtId").toInt();
            out << Style{font < fontBold.size() && fontBold[font],
                         fill < fillSolid.size() && fillSolid[fill], formats.value(fmt)};
        }
    }
    return out;
}

} // namespace

bool XlsxCell::isDate() const {
    QString f = numberFormat;
    f.remove(QRegularExpression(R"("[^"]*"|\[[^\]]*\])")); // quoted texts, colours
    return number &&
           f.contains(QRegularExpression("[dmyh]", QRegularExpression::CaseInsensitiveOption));
}

XlsxSheet ReadXlsxSheet(const QString& file) {
    const QStringList strings = sharedStrings(file);
    const QVector<Style> cellStyles = styles(file);
    XlsxSheet sheet;
    QXmlStreamReader xml(member(file, "xl/worksheets/sheet1.xml"));
    QString ref, type;
    int style = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto attr = xml.attributes();
        if (xml.name() == u"col") {
            for (int c = attr.value("min").toInt(); c <= attr.value("max").toInt(); ++c)
                sheet.widths[c] = attr.value("width").toDouble();
        } else if (xml.name() == u"pane" && attr.value("state") == u"frozen") {
            sheet.frozenRows = attr.value("ySplit").toInt();
        } else if (xml.name() == u"c") {
            ref = attr.value("r").toString();
            type = attr.value("t").toString();
            style = attr.value("s").toInt();
        } else if (xml.name() == u"v" || (xml.name() == u"t" && type == "inlineStr")) {
            // A number or a shared text's place (v), or a text kept in its
            // cell (is/t).
            const QString v = xml.readElementText();
            XlsxCell cell;
            cell.number = type.isEmpty() || type == "n";
            cell.value = type == "s" ? strings.value(v.toInt()) : v;
            if (style < cellStyles.size()) {
                cell.bold = cellStyles[style].bold;
                cell.shaded = cellStyles[style].shaded;
                cell.numberFormat = cellStyles[style].format;
            }
            sheet.cells[ref] = cell;
        }
    }
    return sheet;
}

QMap<QString, XlsxCell> ReadXlsxCells(const QString& file) {
    return ReadXlsxSheet(file).cells;
}
