#include "Statementprint.h"

#include "Datetime.h"
#include "Exportfiles.h"
#include "Feesprint.h"
#include "Filedialogs.h"
#include "Formlayout.h"
#include "Fpspayload.h"
#include "Helpfiles.h"
#include "Messageboxes.h"
#include "Modalseam.h"
#include "Numbertext.h"
#include "Pagesurface.h"
#include "Qrcode.h"
#include "Settingsstore.h"
#include "Sheetcells.h"
#include "Storecall.h"
#include "Tprintpreviewform.h"
#include "Tvelmoexcel.h"
#include "Windowplacement.h"
#include "Workprogress.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cstdlib>

namespace {

QFont fontOf(int points, bool bold = false) {
    return FeesFont(points, bold);
}

void text(PageSurface& surface, int x, int y, const QString& s, int points, bool bold = false) {
    surface.setFont(fontOf(points, bold));
    surface.textOut(x, y, s);
}

void centred(PageSurface& surface, int y, const QString& s, int points, bool bold = false) {
    surface.setFont(fontOf(points, bold));
    surface.textOutCenter(static_cast<int>(surface.pageWidthPixels()) / 2, y, s);
}

// Columns of a printed statement, inside an A4 sheet's 40-pixel margins:
// the left edge of the date, the box of the item (cut at its right edge),
// the status; the right edges of hours, charge, payment and balance.
const int DateLeft = 40;
const int ItemLeft = 122;
const int ItemWidth = 236;
const int StatusLeft = 362;
const int AmountRight[] = {445, 540, 640, 754};
const int LineHeight = 22;
const int PageMargin = 40;
// An FPS block: the code (3-pixel modules) beside its texts.
const int QrModule = 3;
const int FpsBlockHeight = 210;
// Printed instead of the code when the centre's identifier makes none.
const QString NoCodeText = "未能印出轉數快付款碼: ";

// The item's text in lines that fit its box, broken at spaces; a label
// ending in ":" stays on the line of what it names. A word wider than the
// box keeps a line of its own.
QStringList itemLines(PageSurface& surface, const QString& item, bool bold) {
    surface.setFont(fontOf(10, bold));
    QStringList words;
    for (const QString& word : item.split(' ', Qt::SkipEmptyParts)) {
        if (!words.isEmpty() && words.last().endsWith(':'))
            words.last() += ' ' + word;
        else
            words << word;
    }
    const int room = ItemWidth - 4;
    QStringList lines;
    for (const QString& word : words) {
        const QString longer = lines.isEmpty() ? word : lines.last() + ' ' + word;
        if (lines.isEmpty() || surface.textWidth(longer) > room)
            lines << word;
        else
            lines.last() = longer;
    }
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

// One statement row at y: the item over as many lines as it needs, the
// other columns on its first line. Returns the height it took.
int statementRow(PageSurface& surface, int y, const QStringList& row, bool bold) {
    const QStringList item = itemLines(surface, row.value(1), bold);
    surface.setFont(fontOf(10, bold));
    surface.textOut(DateLeft, y, row.value(0));
    for (int i = 0; i < item.size(); ++i)
        surface.textBox(QRect(ItemLeft, y + i * LineHeight, ItemWidth, LineHeight - 2), item[i],
                        Qt::AlignLeft | Qt::AlignTop);
    surface.textOut(StatusLeft, y, row.value(2));
    for (int i = 0; i < 4; ++i)
        surface.textOutRight(AmountRight[i], y, row.value(3 + i));
    return static_cast<int>(item.size()) * LineHeight;
}

int pageBottom(const PageSurface& surface) {
    return static_cast<int>(surface.pageHeightPixels()) - 60;
}

int rightEdge(const PageSurface& surface) {
    return static_cast<int>(surface.pageWidthPixels()) - PageMargin;
}

QString periodText(const FeeStatement& st) {
    return FeeDateText(st.from) + " 至 " + FeeDateText(st.till);
}

// The heading of a statement page: the centre, the title, the student, the
// period and the page's number; returns where the lines start.
int statementHeading(PageSurface& surface, const QString& centre, const FeeStatement& st,
                     int page) {
    centred(surface, 30, centre, 18, true);
    centred(surface, 64, page > 1 ? "學生結算單 (續)" : "學生結算單", 14);
    text(surface, PageMargin, 100, "學生: " + QString::number(st.studentId) + " " + st.studentName,
         11);
    text(surface, 400, 100, "期間: " + periodText(st), 11);
    surface.setFont(fontOf(9));
    surface.textOutRight(rightEdge(surface), 68, QString("第 %1 頁").arg(page));
    surface.line(PageMargin, 125, rightEdge(surface), 125);
    statementRow(surface, 131, StatementHeadings(), true);
    surface.line(PageMargin, 153, rightEdge(surface), 153);
    return 159;
}

// A payment's item on a statement: its receipt, method, the cheque's or
// transfer's reference and who took it.
QString statementPaymentItem(const Payment& p) {
    QString item = "收據 " + ReceiptNumberText(p.receiptNo) + " " + p.method;
    if (!p.reference.trimmed().isEmpty())
        item += " 參考編號: " + p.reference.trimmed();
    if (!p.handler.isEmpty())
        item += " 經手人: " + p.handler;
    return item;
}

// What an FPS block prints; a refusal instead when the centre's identifier
// cannot make a code.
struct FpsBlock {
    QString payload;
    QString refusal;
    qint64 amount = 0;
    QString reference;
    QString identifier;
    QString bank;
};

// The block of a bill, or none (empty payload) when the centre takes no
// FPS or nothing is owed.
FpsBlock fpsBlock(const StatementCentre& centre, qint64 amount, const QString& reference) {
    FpsBlock block;
    if (centre.fpsIdentifier.trimmed().isEmpty() || amount <= 0)
        return block;
    const FpsPayload payload =
        MakeFpsPayload({centre.fpsIdentifier, amount, reference, centre.name});
    block.payload = payload.text;
    block.refusal = payload.refusal;
    block.amount = amount;
    block.reference = reference;
    block.identifier = FpsIdentifierText(centre.fpsIdentifier);
    block.bank = centre.bank;
    return block;
}

// The code at (x, y) with the amount, the reference, the FPS identifier
// and the bank beside it. Returns the height taken.
int layFpsBlock(PageSurface& surface, int x, int y, const FpsBlock& block) {
    const int width = DrawQrCode(surface, x, y, QrModule, EncodeQr(block.payload));
    const int left = x + width + 16;
    text(surface, left, y + 14, "轉數快 (FPS) 付款", 12, true);
    text(surface, left, y + 44, "金額: " + HkDollarText(block.amount), 12, true);
    text(surface, left, y + 72, "參考編號: " + block.reference, 11);
    text(surface, left, y + 98, "收款人轉數快: " + block.identifier, 11);
    if (!block.bank.isEmpty())
        text(surface, left, y + 124, "收款銀行: " + block.bank, 11);
    text(surface, left, y + 154, "請用銀行或電子錢包的應用程式掃描付款碼,", 9);
    text(surface, left, y + 170, "付款時請保留參考編號.", 9);
    return std::max(width, 180);
}

QString monthText(int yyyymm) {
    return QString("%1年%2月").arg(yyyymm / 100).arg(yyyymm % 100);
}

} // namespace

StatementCentre ReadStatementCentre() {
    const CentreDetails details = Centre();
    return {CentreName(), details.fpsIdentifier, details.bank};
}

QString StatementBillNumber(const FeeStatement& st) {
    const QDate from = ToCalendarDateTime(st.from).date();
    const QDate till = ToCalendarDateTime(st.till).date();
    const QString student = QString::number(st.studentId);
    const bool wholeMonth = from.day() == 1 && till.year() == from.year() &&
                            till.month() == from.month() && till.day() == till.daysInMonth();
    if (wholeMonth)
        return student + "-" + from.toString("yyyyMM");
    return student + "-" + from.toString("yyMMdd") + "-" + till.toString("yyMMdd");
}

QString ReminderBillNumber(qint32 studentId, dbDateTime at) {
    return QString::number(studentId) + "-" + ToCalendarDateTime(at).date().toString("yyyyMMdd");
}

QString StatementSubject(const FeeStatement& st) {
    return QString::number(st.studentId) + " " + st.studentName + " " + periodText(st);
}

QString StatementFileName(const FeeStatement& st, const QString& ending) {
    const auto day = [](dbDateTime stamp) {
        return ToCalendarDateTime(stamp).date().toString("yyyy-MM-dd");
    };
    QString name = QString("結算單 %1 %2 %3 至 %4.%5")
                       .arg(st.studentId)
                       .arg(st.studentName, day(st.from), day(st.till), ending);
    // A name may not hold a folder's separator or a character Windows refuses.
    for (QChar bad : QString("/\\:*?\"<>|"))
        name.replace(bad, '_');
    return name;
}

QStringList StatementHeadings() {
    return {"日期", "項目", "狀況", "小時", "收費", "付款", "結餘"};
}

QVector<QStringList> StatementRows(const FeeStatement& st) {
    QVector<QStringList> rows;
    rows.push_back(
        {FeeDateText(st.from), "上期結欠", "", "", "", "", CentsText(st.previousBalance)});
    for (const StatementLine& line : StatementLines(st)) {
        if (line.kind == StatementLine::Charge) {
            const ChargeLine& c = st.charges[line.index];
            rows.push_back({FeeDateText(c.transDate), c.course, AttendanceStatusText(c.status),
                            FigureText(c.hours), CentsText(c.amount), "", CentsText(line.balance)});
        } else {
            const Payment& p = st.payments[line.index].record;
            rows.push_back({FeeDateText(p.payDate), statementPaymentItem(p), "", "", "",
                            CentsText(p.amount), CentsText(line.balance)});
        }
    }
    rows.push_back({"", "結欠:", "", "", CentsText(st.chargesTotal), CentsText(st.paymentsTotal),
                    CentsText(st.balanceDue)});
    return rows;
}

QVector<QStringList> StatementTable(const QString& centre, const FeeStatement& st) {
    QVector<QStringList> table = {{centre},
                                  {"學生結算單"},
                                  {"學生: " + QString::number(st.studentId) + " " + st.studentName},
                                  {"期間: " + periodText(st)},
                                  StatementHeadings()};
    table += StatementRows(st);
    return table;
}

void LayStatement(PageSurface& surface, const StatementCentre& centre, const FeeStatement& st) {
    int page = 1;
    int y = statementHeading(surface, centre.name, st, page);
    const auto newPage = [&] {
        surface.newPage();
        y = statementHeading(surface, centre.name, st, ++page);
    };
    const QVector<QStringList> rows = StatementRows(st);
    for (int i = 0; i < rows.size(); ++i) {
        const bool last = i == rows.size() - 1;
        const int height =
            static_cast<int>(itemLines(surface, rows[i].value(1), last).size()) * LineHeight;
        if (y + height > pageBottom(surface))
            newPage();
        if (last) {
            surface.line(DateLeft, y, AmountRight[3], y);
            y += 4;
        }
        y += statementRow(surface, y, rows[i], last);
    }
    const FpsBlock block = fpsBlock(centre, st.balanceDue, StatementBillNumber(st));
    if (!block.refusal.isEmpty()) {
        text(surface, PageMargin, y + 16, NoCodeText + block.refusal, 10);
        return;
    }
    if (block.payload.isEmpty())
        return;
    if (y + 16 + FpsBlockHeight > pageBottom(surface))
        newPage();
    layFpsBlock(surface, PageMargin, y + 16, block);
}

QByteArray StatementPdf(const StatementCentre& centre, const FeeStatement& statement) {
    PageSurface surface;
    surface.beginUpdate();
    LayStatement(surface, centre, statement);
    surface.endUpdate();
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    if (!surface.writePdf(pdf, 1, surface.pageCount()))
        return QByteArray();
    return pdf.data();
}

void LayReminder(PageSurface& surface, const StatementCentre& centre, const Reminder& r) {
    centred(surface, 30, centre.name, 18, true);
    centred(surface, 64, "欠款通知", 16, true);
    const QString student = QString::number(r.studentId) + " " + r.studentName;
    text(surface, PageMargin, 110, "學生: " + student, 12);
    text(surface, 400, 110, "日期: " + FeeDateText(r.at), 12);
    surface.line(PageMargin, 140, rightEdge(surface), 140);
    text(surface, PageMargin + 20, 160, "敬啟者:", 12);
    QString since;
    if (r.oldestUnpaidMonth > 0)
        since = "自" + monthText(r.oldestUnpaidMonth) + "起";
    text(surface, PageMargin + 20, 192,
         QString("截至 %1, 學生 %2 %3尚欠學費:").arg(FeeDateText(r.at), student, since), 12);
    text(surface, PageMargin + 60, 228, "欠款金額: " + HkDollarText(r.amount), 16, true);
    text(surface, PageMargin + 60, 262, "金額大寫: " + ChineseCapitalAmount(r.amount), 12);
    text(surface, PageMargin + 20, 300, "請盡快繳付. 如已付款, 請不用理會本通知.", 12);
    const FpsBlock block = fpsBlock(centre, r.amount, ReminderBillNumber(r.studentId, r.at));
    if (!block.refusal.isEmpty())
        text(surface, PageMargin, 340, NoCodeText + block.refusal, 10);
    else if (!block.payload.isEmpty())
        layFpsBlock(surface, PageMargin, 340, block);
}

QByteArray ReminderPdf(const StatementCentre& centre, const Reminder& reminder) {
    PageSurface surface;
    LayReminder(surface, centre, reminder);
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    if (!surface.writePdf(pdf, 1, surface.pageCount()))
        return QByteArray();
    return pdf.data();
}

QString ReminderFileName(const Reminder& r) {
    QString name = QString("欠款通知 %1 %2 %3.pdf")
                       .arg(r.studentId)
                       .arg(r.studentName, ToCalendarDateTime(r.at).date().toString("yyyy-MM-dd"));
    for (QChar bad : QString("/\\:*?\"<>|"))
        name.replace(bad, '_');
    return name;
}

void PrintStatements(QWidget* owner, const QVector<FeeStatement>& statements) {
    StatementCentre centre;
    if (!StoreCall(owner, [&] { centre = ReadStatementCentre(); }))
        return;
    TPrintPreviewForm preview(owner);
    Maximize(&preview);
    PageSurface& surface = preview.surface();
    {
        WorkProgress progress(owner, "製作結算單", static_cast<int>(statements.size()));
        surface.beginUpdate();
        for (int i = 0; i < statements.size(); ++i) {
            if (!progress.keepGoing(i))
                return;
            if (i > 0)
                surface.newPage();
            LayStatement(surface, centre, statements[i]);
        }
        surface.endUpdate();
    }
    ShowModal(&preview);
}

namespace {

bool writeStatementFile(const QString& file, const StatementCentre& centre, const FeeStatement& st,
                        QString* error) {
    const QString ending = KnownEnding(file, {"pdf", "csv", "xlsx"});
    if (ending == "pdf") {
        PageSurface surface;
        LayStatement(surface, centre, st);
        return surface.writePdf(file, 1, surface.pageCount());
    }
    const QVector<QStringList> table = StatementTable(centre.name, st);
    if (ending == "csv")
        return WriteCsvFile(file, table, error);
    TVelmoExcel excel(file);
    excel.SetVisible(false);
    SheetLayout layout;
    layout.headingRow = 4;
    layout.amountsAfter = 2;
    layout.widths = {100, 260, 60, 60, 100, 100, 100};
    PutSheetTable(excel, table, 1, layout);
    const bool ok = excel.SaveWorkbook(file);
    *error = excel.lastError();
    excel.Disconnect();
    return ok;
}

} // namespace

void ExportStatement(QWidget* owner, const FeeStatement& st) {
    StatementCentre centre;
    if (!StoreCall(owner, [&] { centre = ReadStatementCentre(); }))
        return;
    QString filter;
    QString file =
        SaveFileName(owner, "輸出結算單", StatementFileName(st, "pdf"),
                     "PDF 檔案 (*.pdf);;" + CsvFilter + ";;" + SpreadsheetFilter, ".pdf", &filter);
    if (file.isEmpty())
        return;
    file = WithKnownEnding(file, filter, {"pdf", "csv", "xlsx"});
    if (KnownEnding(file, {"pdf", "csv", "xlsx"}).isEmpty())
        file += ".pdf";
    if (QFile::exists(file) && !ConfirmBox("檔案存在, 取代它嗎?", owner))
        return;
    BusyCursor busy;
    QString error;
    const bool written = writeStatementFile(file, centre, st, &error);
    busy.restore();
    if (!written) {
        ReportWriteFailure(file, error, owner);
        return;
    }
    if (ConfirmBox(StatementSubject(st) + " 的結算單已成功輸出到" + file + ", 開啟嗎?", owner))
        OpenOrTell(file, owner);
}
