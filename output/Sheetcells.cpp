#include "Sheetcells.h"

#include "Datetime.h"
#include "Tvelmoexcel.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>

namespace {

// Plain decimal numbers with optional thousands grouping.
const QRegularExpression NumberShape(R"(^-?(\d{1,3}(,\d{3})+|\d+)(\.(\d+))?$)");
// Whole numbers of more digits than this are telephone numbers or codes
// rather than counts or record numbers, and stay text.
constexpr int LongestWholeNumber = 7;

struct NumberText {
    bool ok = false;
    bool keepAsText = false; // reads as a number but is a code
    int decimals = 0;
};

NumberText readNumberText(const QString& text) {
    const QRegularExpressionMatch m = NumberShape.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    const QString whole = m.captured(1).remove(',');
    const bool fraction = m.hasCaptured(4);
    NumberText out{true, false, fraction ? int(m.captured(4).size()) : 0};
    // A leading zero ("007") or a long run of digits marks a code.
    out.keepAsText = (whole.size() > 1 && whole.startsWith('0')) ||
                     (!fraction && whole.size() > LongestWholeNumber);
    return out;
}

QString qtDateFormat(SheetColumn::Kind kind) {
    switch (kind) {
    case SheetColumn::Date:
        return ShortDateFormat();
    case SheetColumn::DateTime:
        return ShortDateFormat() + " HH:mm";
    case SheetColumn::Time:
        return "HH:mm";
    default:
        return QString();
    }
}

// Qt's date pattern as a spreadsheet number format: months are "m" there.
QString spreadsheetDateFormat(QString qtFormat) {
    return qtFormat.replace('M', 'm').replace("HH", "hh");
}

// A label such as the totals row's "總數:" may stand in an amount column;
// it stays text and does not decide the column's kind.
bool isLabel(const QString& cell) {
    return cell.trimmed().endsWith(':');
}

bool allCells(const QStringList& cells, const std::function<bool(const QString&)>& test) {
    bool any = false;
    for (const QString& cell : cells) {
        if (cell.trimmed().isEmpty() || isLabel(cell))
            continue;
        if (!test(cell))
            return false;
        any = true;
    }
    return any;
}

void putDataCell(TVelmoExcel& excel, int column, int row, const QString& text,
                 const SheetColumn& kind, bool amount) {
    double number = 0;
    QDateTime date;
    if (amount) {
        if (SheetNumber(text, number))
            excel.SetAmountCell(column, row, number);
        else
            excel.SetBoldCell(column, row, text);
    } else if (kind.kind == SheetColumn::Number && SheetNumber(text, number)) {
        excel.SetNumberCell(column, row, number, SheetFormat(kind));
    } else if (kind.kind != SheetColumn::Text && kind.kind != SheetColumn::Number &&
               SheetDate(text, kind.kind, date)) {
        excel.SetDateCell(column, row, date, SheetFormat(kind));
    } else {
        excel.SetCell(column, row, text);
    }
}

} // namespace

bool SheetNumber(const QString& text, double& value) {
    if (!readNumberText(text).ok)
        return false;
    bool ok = false;
    value = QString(text).remove(',').trimmed().toDouble(&ok);
    return ok;
}

bool SheetDate(const QString& text, SheetColumn::Kind kind, QDateTime& value) {
    const QString format = qtDateFormat(kind);
    if (format.isEmpty())
        return false;
    const QString t = text.trimmed();
    if (kind == SheetColumn::Time) {
        const QTime time = QTime::fromString(t, format);
        value = QDateTime(QDate(1899, 12, 30), time);
        return time.isValid();
    }
    value = QDateTime::fromString(t, format);
    if (kind == SheetColumn::Date && !value.isValid()) {
        const QDate date = QDate::fromString(t, format);
        value = QDateTime(date, QTime(0, 0));
    }
    return value.isValid();
}

SheetColumn SheetColumnOf(const QStringList& cells) {
    for (SheetColumn::Kind kind : {SheetColumn::DateTime, SheetColumn::Date, SheetColumn::Time}) {
        QDateTime unused;
        if (allCells(cells, [&](const QString& c) { return SheetDate(c, kind, unused); }))
            return {kind, 0};
    }
    int decimals = 0;
    const bool numbers = allCells(cells, [&](const QString& c) {
        const NumberText n = readNumberText(c);
        decimals = std::max(decimals, n.decimals);
        return n.ok && !n.keepAsText;
    });
    return numbers ? SheetColumn{SheetColumn::Number, std::min(decimals, 6)} : SheetColumn{};
}

QString SheetFormat(const SheetColumn& column) {
    switch (column.kind) {
    case SheetColumn::Number:
        return column.decimals > 0 ? "#,##0." + QString(column.decimals, '0') : QString();
    case SheetColumn::Date:
    case SheetColumn::DateTime:
    case SheetColumn::Time:
        return spreadsheetDateFormat(qtDateFormat(column.kind));
    default:
        return QString();
    }
}

void PutSheetTable(TVelmoExcel& excel, const TextTable& rows, int firstSheetRow,
                   const SheetLayout& layout) {
    int columns = 0;
    for (const QStringList& row : rows)
        columns = std::max(columns, int(row.size()));
    QVector<SheetColumn> kinds(columns);
    for (int c = 0; c < columns; ++c) {
        QStringList cells;
        for (int r = layout.headingRow + 1; r < rows.size(); ++r)
            cells << rows[r].value(c);
        kinds[c] = SheetColumnOf(cells);
    }
    for (int r = 0; r < rows.size(); ++r) {
        const int sheetRow = firstSheetRow + r;
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString& text = rows[r][c];
            if (r == layout.headingRow)
                excel.SetHeadingCell(c + 1, sheetRow, text);
            else if (r < layout.headingRow && !text.isEmpty())
                excel.SetBoldCell(c + 1, sheetRow, text);
            else if (r < layout.headingRow)
                continue;
            else
                putDataCell(excel, c + 1, sheetRow, text, kinds[c],
                            layout.amountsAfter >= 0 && c > layout.amountsAfter);
        }
    }
    if (layout.headingRow >= 0)
        excel.SetHeadingRow(firstSheetRow + layout.headingRow);
    for (int c = 0; c < layout.widths.size(); ++c)
        excel.SetColumnWidth(c + 1, layout.widths[c]);
    excel.FitColumnWidths();
}
