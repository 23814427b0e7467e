// Makes spreadsheet files for the exports: values are set cell by cell on
// the first sheet of a workbook (columns and rows from 1) and the workbook
// is written as an .xlsx file. The file is written beside its target and
// renamed into place only when complete, so an old file survives a failure.
#pragma once

#include <QString>
#include <map>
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
    // Text, number and bold amount ("#,##0.00") cells; a row or column
    // below 1 writes nothing.
    void SetCell(int column, int row, const QString& value);
    void SetCell(int column, int row, double value);
    void SetAmountCell(int column, int row, double value);
    void SetBoldCell(int column, int row, const QString& value);

    QString lastError() const { return lastError_; }
    // The longest text a spreadsheet cell holds, in characters.
    static constexpr int CellTextLimit = 32767;
    // Texts of the last saved workbook that were longer than a cell holds
    // and were written cut to CellTextLimit characters.
    int cutCells() const { return cutCells_; }
    // The value set at a cell (tests and callers that read back).
    QString cellText(int column, int row) const;

    bool connected = false;
    bool workbookOpen = false;
    QString fileName;

private:
    enum class CellKind { Text, Number, Amount, BoldText };
    struct Cell {
        CellKind kind = CellKind::Text;
        QString text;
        double number = 0;
    };
    void put(int column, int row, Cell cell);
    bool writeXlsx(const QString& path);
    QString cellText(const QString& text);

    std::map<std::pair<int, int>, Cell> cells_; // (row, column)
    QString lastError_;
    int cutCells_ = 0;
};

// The name a spreadsheet export is written under: a name ending in ".xls"
// (any case) becomes ".xlsx"; other names are kept.
QString SpreadsheetFileName(const QString& fileName);
