// Makes spreadsheet files for the exports: values are set cell by cell on
// the first sheet of a workbook (columns and rows from 1) and the workbook
// is written as an .xlsx file. The file is written beside its target and
// renamed into place only when complete, so an old file survives a failure;
// it gets the same permissions as the other exports.
#pragma once

#include <QDateTime>
#include <QString>
#include <map>
#include <tuple>
#include <utility>

class TVelmoExcel {
public:
    explicit TVelmoExcel(const QString& fileName);
    ~TVelmoExcel();
    TVelmoExcel(const TVelmoExcel&) = delete;
    TVelmoExcel& operator=(const TVelmoExcel&) = delete;

    void Connect();
    void Disconnect();
    // The workbook is never shown while it is filled; kept for the callers.
    void SetVisible(bool visible);
    // An existing file is not read back: the workbook always starts empty.
    void OpenWorkbook();
    void NewWorkbook();
    void CloseWorkbook();
    // Writes the workbook under the name; false (and lastError()) when the
    // file could not be written.
    bool SaveWorkbook(const QString& fileName);
    void SelectSheet(int sheet);

    // Cells; a row or column below 1 writes nothing.
    void SetCell(int column, int row, const QString& value);
    void SetCell(int column, int row, double value);
    // A number shown with a spreadsheet number format ("#,##0.00"); an
    // empty format shows it as the spreadsheet's general number.
    void SetNumberCell(int column, int row, double value, const QString& numberFormat,
                       bool bold = false);
    // Bold amount with "#,##0.00".
    void SetAmountCell(int column, int row, double value);
    // A date or date and time, stored as a spreadsheet date value and shown
    // with the number format given ("dd/mm/yyyy hh:mm").
    void SetDateCell(int column, int row, const QDateTime& value, const QString& numberFormat);
    void SetBoldCell(int column, int row, const QString& value);
    // A heading text: bold on a shaded background, ruled below.
    void SetHeadingCell(int column, int row, const QString& value);
    // The width of a column in screen pixels.
    void SetColumnWidth(int column, int pixels);
    // Columns without a width get one that shows their longest text.
    void FitColumnWidths();
    // The rows up to this one stay in view while scrolling and are repeated
    // on every printed page; 0 for none.
    void SetHeadingRow(int row);

    QString lastError() const { return lastError_; }
    // The longest text a spreadsheet cell holds, in characters.
    static constexpr int CellTextLimit = 32767;
    // Texts of the last saved workbook that were longer than a cell holds
    // and were written cut to CellTextLimit characters.
    int cutCells() const { return cutCells_; }
    // The value set at a cell (tests and callers that read back).
    QString cellText(int column, int row) const;

    // The spreadsheet's date value of a local date and time: days since
    // 1899-12-30, the time of day as the fraction.
    static double DateValue(const QDateTime& value);

    bool connected = false;
    bool workbookOpen = false;
    QString fileName;

private:
    struct Style {
        bool bold = false;
        bool heading = false;
        QString numberFormat;
        bool operator<(const Style& o) const {
            return std::tie(bold, heading, numberFormat) <
                   std::tie(o.bold, o.heading, o.numberFormat);
        }
    };
    struct Cell {
        bool isText = true;
        QString text;
        double number = 0;
        Style style;
    };
    void put(int column, int row, Cell cell);
    bool writeXlsx(const QString& path);
    QString cellText(const QString& text);

    std::map<std::pair<int, int>, Cell> cells_; // (row, column)
    std::map<int, int> widths_;                 // column -> pixels
    int headingRow_ = 0;
    QString lastError_;
    int cutCells_ = 0;
};

// The name a spreadsheet export is written under: a name ending in ".xls"
// (any case) becomes ".xlsx"; other names are kept.
QString SpreadsheetFileName(const QString& fileName);
