#include "Tvelmoexcel.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

TVelmoExcel::TVelmoExcel(const QString& name) : fileName(name) {
    Connect();
    OpenWorkbook();
    SelectSheet(1);
}

TVelmoExcel::~TVelmoExcel() {
    Disconnect();
}

void TVelmoExcel::Connect() {
    connected = true;
}

void TVelmoExcel::Disconnect() {
    if (!connected)
        return;
    CloseWorkbook();
    connected = false;
}

void TVelmoExcel::SetVisible(bool) {}

void TVelmoExcel::OpenWorkbook() {
    if (!connected)
        return;
    CloseWorkbook();
    NewWorkbook();
}

void TVelmoExcel::NewWorkbook() {
    cells_.clear();
    workbookOpen = true;
    fileName.clear();
}

void TVelmoExcel::CloseWorkbook() {
    cells_.clear();
    workbookOpen = false;
}

void TVelmoExcel::SelectSheet(int) {}

void TVelmoExcel::put(int column, int row, Cell cell) {
    if (!workbookOpen || column < 1 || row < 1)
        return;
    cells_[{row, column}] = std::move(cell);
}

void TVelmoExcel::SetCell(int column, int row, const QString& value) {
    put(column, row, {CellKind::Text, value, 0});
}

void TVelmoExcel::SetCell(int column, int row, double value) {
    put(column, row, {CellKind::Number, QString(), value});
}

void TVelmoExcel::SetAmountCell(int column, int row, double value) {
    put(column, row, {CellKind::Amount, QString(), value});
}

void TVelmoExcel::SetBoldCell(int column, int row, const QString& value) {
    put(column, row, {CellKind::BoldText, value, 0});
}

QString TVelmoExcel::cellText(int column, int row) const {
    const auto it = cells_.find({row, column});
    if (it == cells_.end())
        return QString();
    return it->second.kind == CellKind::Text || it->second.kind == CellKind::BoldText
               ? it->second.text
               : QString::number(it->second.number);
}

bool TVelmoExcel::SaveWorkbook(const QString& name) {
    lastError_.clear();
    if (!workbookOpen)
        return false;
    const QFileInfo target(name);
    // A unique name beside the target, so the rename stays on one disk.
    QTemporaryFile part(target.absoluteDir().filePath("." + target.fileName() + ".XXXXXX"));
    part.setAutoRemove(true);
    if (!part.open()) {
        lastError_ = part.errorString();
        return false;
    }
    part.close();
    if (!writeXlsx(part.fileName()))
        return false;
    if (std::rename(QFile::encodeName(part.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        lastError_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    part.setAutoRemove(false);
    fileName = name;
    return true;
}

// A text as a cell can hold it: cut to the cell limit (counted in
// characters, as the spreadsheet counts them), so that it is never dropped.
QString TVelmoExcel::cellText(const QString& text) {
    if (text.size() <= CellTextLimit)
        return text;
    const QList<uint> chars = text.toUcs4();
    if (chars.size() <= CellTextLimit)
        return text;
    ++cutCells_;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), CellTextLimit);
}

bool TVelmoExcel::writeXlsx(const QString& path) {
    cutCells_ = 0;
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    if (!book) {
        lastError_ = "workbook";
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* amount = workbook_add_format(book);
    format_set_bold(amount);
    format_set_num_format(amount, "#,##0.00");
    for (const auto& [at, cell] : cells_) {
        const lxw_row_t row = static_cast<lxw_row_t>(at.first - 1);
        const lxw_col_t col = static_cast<lxw_col_t>(at.second - 1);
        switch (cell.kind) {
        case CellKind::Text:
        case CellKind::BoldText:
            if (!cell.text.isEmpty())
                worksheet_write_string(sheet, row, col, cellText(cell.text).toUtf8().constData(),
                                       cell.kind == CellKind::BoldText ? bold : nullptr);
            break;
        case CellKind::Number:
            worksheet_write_number(sheet, row, col, cell.number, nullptr);
            break;
        case CellKind::Amount:
            worksheet_write_number(sheet, row, col, cell.number, amount);
            break;
        }
    }
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        lastError_ = QString::fromUtf8(lxw_strerror(result));
        return false;
    }
    return true;
}

QString SpreadsheetFileName(const QString& name) {
    if (name.endsWith(".xls", Qt::CaseInsensitive))
        return name + "x";
    return name;
}
