#include "Xlsxfixture.h"

#include <archive.h>
#include <archive_entry.h>

void WriteZipForTest(const QString& path, const ZipMembers& members) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_filename(a, path.toLocal8Bit().constData());
    for (const auto& [name, data] : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.toUtf8().constData());
        archive_entry_set_size(e, data.size());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_write_header(a, e);
        archive_write_data(a, data.constData(), data.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

ZipMembers WorkbookMembers(const QString& sheetData, const QString& sharedStrings,
                           const QString& cellXfs, bool date1904) {
    const QString ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    const QString rel =
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    ZipMembers m;
    m << qMakePair(QString("[Content_Types].xml"), QByteArray("<Types/>"));
    m << qMakePair(QString("xl/workbook.xml"),
                   QString("<workbook %1 %2>%3<sheets><sheet name=\"名冊\" sheetId=\"1\" "
                           "r:id=\"rId7\"/><sheet name=\"二\" sheetId=\"2\" r:id=\"rId8\"/>"
                           "</sheets></workbook>")
                       .arg(ns, rel, date1904 ? "<workbookPr date1904=\"1\"/>" : "")
                       .toUtf8());
    m << qMakePair(QString("xl/_rels/workbook.xml.rels"),
                   QByteArray("<Relationships><Relationship Id=\"rId8\" "
                              "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId7\" "
                              "Target=\"worksheets/sheet2.xml\"/></Relationships>"));
    // The first sheet is the second member: the workbook decides, not the name.
    m << qMakePair(QString("xl/worksheets/sheet1.xml"),
                   QString("<worksheet %1><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\">"
                           "<is><t>不是這一張</t></is></c></row></sheetData></worksheet>")
                       .arg(ns)
                       .toUtf8());
    m << qMakePair(
        QString("xl/worksheets/sheet2.xml"),
        QString("<worksheet %1><sheetData>%2</sheetData></worksheet>").arg(ns, sheetData).toUtf8());
    if (!sharedStrings.isEmpty())
        m << qMakePair(QString("xl/sharedStrings.xml"),
                       QString("<sst %1>%2</sst>").arg(ns, sharedStrings).toUtf8());
    if (!cellXfs.isEmpty())
        m << qMakePair(QString("xl/styles.xml"),
                       QString("<styleSheet %1><numFmts><numFmt numFmtId=\"164\" "
                               "formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
                               "<numFmt numFmtId=\"165\" formatCode=\"[$-404]hh:mm\"/>"
                               "</numFmts><cellXfs>%2</cellXfs></styleSheet>")
                           .arg(ns, cellXfs)
                           .toUtf8());
    return m;
}
