#include "Tfeesform.h"

#include "Chooser.h"
#include "Datetime.h"
#include "Feesprint.h"
#include "Feeswindow.h"
#include "Formlayout.h"
#include "Helpfiles.h"
#include "Messageboxes.h"
#include "Modalseam.h"
#include "Numbertext.h"
#include "Otherdesks.h"
#include "Owneroverride.h"
#include "Receiptprint.h"
#include "Reportgrid.h"
#include "Statementprint.h"
#include "Storecall.h"
#include "Stringgrid.h"
#include "Toutstandingform.h"
#include "Tpaymentform.h"
#include "Tteacherpayform.h"
#include "Velmoerror.h"
#include "Windowactions.h"
#include "Windowhooks.h"
#include "Windowplacement.h"
#include "Workprogress.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHash>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Columns of the statement grid: date, item, status are text; hours,
// charge and payment are amounts.
constexpr int StatementLastText = 2;
// The payment grid's one figure column, between texts.
constexpr int PaymentAmountColumn = 2;

// "收費規則: 缺席收費, 請假不收費": the rules the balances follow.
QString chargingRulesText(const ChargingRules& rules) {
    return QString("收費規則: 缺席%1, 請假%2")
        .arg(rules.chargeAbsent ? "收費" : "不收費", rules.chargeLeave ? "收費" : "不收費");
}

QStringList paymentTexts(const PaymentRow& p) {
    return {ReceiptNumberText(p.record.receiptNo),
            FeeDateText(p.record.payDate),
            CentsText(p.record.amount),
            p.record.method,
            p.record.reference,
            p.record.remark,
            p.record.voided ? "已作廢: " + p.record.voidReason : QString(),
            p.record.handler};
}

} // namespace

TFeesForm::TFeesForm(QWidget* owner) : QDialog(owner) {
    setObjectName("TFeesForm");
    setWindowTitle("學費");
    resize(1000, 700);
    buildControls();
    fillGrid();
    Maximize(this);
    connect(&OtherDesks::instance(), &OtherDesks::changed, this, &TFeesForm::followOtherDesks);
}

void TFeesForm::buildControls() {
    buildActions();
    buildStudentBoxes();
    buildPeriodBoxes();
    buildGrids();
    layOutControls();
}

void TFeesForm::buildActions() {
    chooseAction = MakeAction(this, "chooseAction", "選擇學生 F2", Qt::Key_F2,
                              [this] { chooseActionExecute(); });
    paymentAction = MakeAction(this, "paymentAction", "收款 F3", Qt::Key_F3,
                               [this] { paymentActionExecute(); });
    voidAction =
        MakeAction(this, "voidAction", "作廢 F4", Qt::Key_F4, [this] { voidActionExecute(); });
    receiptAction = MakeAction(this, "receiptAction", "重印收據 F6", Qt::Key_F6,
                               [this] { receiptActionExecute(); });
    historyAction = MakeAction(this, "historyAction", "記錄 Shift+F6", Qt::SHIFT | Qt::Key_F6,
                               [this] { historyActionExecute(); });
    statementsAction = MakeAction(this, "statementsAction", "全部結算單 F7", Qt::Key_F7,
                                  [this] { statementsActionExecute(); });
    outstandingAction = MakeAction(this, "outstandingAction", "欠款表 F8", Qt::Key_F8,
                                   [this] { outstandingActionExecute(); });
    teacherPayAction = MakeAction(this, "teacherPayAction", "教師薪酬 F9", Qt::Key_F9,
                                  [this] { teacherPayActionExecute(); });
    mailStatementsAction = MakeAction(this, "mailStatementsAction", "電郵結算單 F10", Qt::Key_F10,
                                      [this] { mailStatementsActionExecute(); });
    mailRemindersAction = MakeAction(this, "mailRemindersAction", "電郵欠款通知 F12", Qt::Key_F12,
                                     [this] { mailRemindersActionExecute(); });
    const ListCommands commands = MakeListCommands(
        this, "fees.htm", [this] { exportActionExecute(); }, [this] { printActionExecute(); },
        [this] { closeActionExecute(); });
    exportAction = commands.exportAction;
    printAction = commands.printAction;
    helpAction = commands.helpAction;
    closeAction = commands.closeAction;
}

void TFeesForm::buildStudentBoxes() {
    studentLabel = new QLabel("(未選擇學生)", this);
    studentLabel->setObjectName("studentLabel");
    studentLabel->setMinimumWidth(240);
    searchBox = new QLineEdit(this);
    searchBox->setObjectName("searchBox");
    searchBox->setMaximumWidth(100);
    searchButton = new QPushButton("搜尋", this);
    searchButton->setObjectName("searchButton");
    searchButton->setAutoDefault(false);
    connect(searchButton, &QPushButton::clicked, this, [this] { searchButtonClick(); });
    connect(searchBox, &QLineEdit::returnPressed, this, [this] { searchButtonClick(); });
    balanceLabel = new QLabel(this);
    balanceLabel->setObjectName("balanceLabel");
    QFont big = balanceLabel->font();
    big.setPointSize(14);
    big.setBold(true);
    balanceLabel->setFont(big);
}

void TFeesForm::buildPeriodBoxes() {
    fromDate = MakeDatePicker(this, "fromDate");
    toDate = MakeDatePicker(this, "toDate");
    SetCurrentMonth(fromDate, toDate);
    connect(fromDate, &QDateTimeEdit::dateChanged, this, [this] { fillGrid(); });
    connect(toDate, &QDateTimeEdit::dateChanged, this, [this] { fillGrid(); });
    chargingRules = new QLabel(this);
    chargingRules->setObjectName("chargingRules");
    chargingRules->setToolTip("在主畫面的補習社資料 (Ctrl+D) 更改, 全中心學生適用");
}

void TFeesForm::buildGrids() {
    grid = new StringGrid(this);
    grid->setObjectName("grid");
    SetupReportGrid(grid);
    grid->setDrawCellHook([this](QPainter* p, int col, int row, const QRect& rect, bool) {
        gridDrawCell(p, col, row, rect);
    });
    paymentGrid = new StringGrid(this);
    paymentGrid->setObjectName("paymentGrid");
    SetupReportGrid(paymentGrid);
    paymentGrid->setDrawCellHook([this](QPainter* p, int col, int row, const QRect& rect, bool) {
        DrawReportCell(paymentGrid, p, col, row, rect,
                       col == PaymentAmountColumn ? PaymentAmountColumn - 1 : col);
    });
    connect(paymentGrid, &StringGrid::cellDoubleClicked, this, [this] { receiptActionExecute(); });
}

// Rows from the top: the student, the period and its charging rules, the
// statement, the payments, the command buttons.
void TFeesForm::layOutControls() {
    auto* top = new QHBoxLayout;
    AddToRow(top, this, {"學生:", studentLabel});
    AddActionButtons(top, this, {chooseAction});
    AddToRow(
        top, this,
        {RowItem::gap(20), "編號:", searchBox, searchButton, RowItem::stretch(), balanceLabel});
    auto* period = new QHBoxLayout;
    AddToRow(
        period, this,
        {"日期由:", fromDate, "至", toDate, RowItem::gap(20), chargingRules, RowItem::stretch()});
    // Three rows of commands, so that every caption is shown whole on a
    // 1366-pixel screen also at twice the scale: the selected receipt's,
    // the window's, the whole centre's.
    auto* receiptButtons = new QHBoxLayout;
    AddActionButtons(receiptButtons, this,
                     {paymentAction, voidAction, receiptAction, historyAction});
    auto* windowButtons = new QHBoxLayout;
    AddActionButtons(windowButtons, this, {exportAction, printAction, helpAction, closeAction});
    auto* centreButtons = new QHBoxLayout;
    AddActionButtons(centreButtons, this,
                     {statementsAction, outstandingAction, teacherPayAction, mailStatementsAction,
                      mailRemindersAction});
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->addLayout(top);
    column->addLayout(period);
    column->addWidget(new QLabel("結算 (收費的課堂及付款):", this));
    column->addWidget(grid, 3);
    column->addWidget(new QLabel("全部付款:", this));
    column->addWidget(paymentGrid, 2);
    column->addLayout(receiptButtons);
    column->addLayout(windowButtons);
    column->addLayout(centreButtons);
}

dbDateTime TFeesForm::from() const {
    return ToDbDateTime(QDateTime(fromDate->date(), QTime(0, 0)));
}

dbDateTime TFeesForm::till() const {
    return ToDbDateTime(QDateTime(toDate->date(), QTime(23, 59, 59)));
}

void TFeesForm::showStudent(Reference<Student> student) {
    studentReference = student;
    fillGrid();
}

TFeesForm::Shown TFeesForm::readShown() {
    Shown shown;
    FeesStore fees;
    shown.rules = fees.chargingRules();
    if (!studentReference)
        return shown;
    shown.student = fees.student(studentReference);
    shown.statement = fees.statement(studentReference, from(), till());
    shown.payments = fees.payments(studentReference);
    return shown;
}

void TFeesForm::fillGrid() {
    Shown shown;
    StoreCall(this, [&] { shown = readShown(); });
    showRead(shown);
}

void TFeesForm::showRead(const Shown& shown) {
    const FeeStudent& student = shown.student;
    statement_ = shown.statement;
    chargingRules->setText(chargingRulesText(shown.rules));
    studentLabel->setText(student.ref ? student.text() : "(未選擇學生)");
    balanceLabel->setText(student.ref ? "結欠: " + CentsText(statement_.balanceDue) : QString());
    FillReportGrid(grid, StatementHeadings(), {100, 260, 60, 60, 100, 100, 100},
                   student.ref ? StatementRows(statement_) : QVector<QStringList>{},
                   StatementLastText);
    QVector<QStringList> rows;
    payments_.clear();
    for (const PaymentRow& p : shown.payments) {
        rows.push_back(paymentTexts(p));
        payments_.push_back(p);
    }
    FillReportGrid(paymentGrid,
                   {"收據編號", "日期", "金額", "付款方式", "參考編號", "備註", "狀態", "經手人"},
                   {90, 100, 100, 90, 150, 220, 220, 100}, rows, PaymentAmountColumn - 1);
    // Only the amount is a figure: the texts after it stand left, as their
    // headings do.
    for (int c = PaymentAmountColumn + 1; c < paymentGrid->colCount(); ++c)
        paymentGrid->setHeadingAlignment(c, Qt::AlignLeft);
}

void TFeesForm::followOtherDesks() {
    if (!isVisible())
        return;
    Shown shown;
    try {
        shown = readShown();
    } catch (const velmoError&) {
        return;
    }
    const Reference<Payment> payment = selectedPayment();
    const int statementRow = grid->row();
    showRead(shown);
    if (statementRow > 0)
        grid->setRow(std::min(statementRow, grid->rowCount() - 1));
    for (int i = 0; payment && i < payments_.size(); ++i)
        if (payments_[i].ref == payment)
            paymentGrid->setRow(paymentGrid->fixedRows() + i);
}

void TFeesForm::gridDrawCell(QPainter* painter, int col, int row, const QRect& rect) {
    DrawReportCell(grid, painter, col, row, rect, StatementLastText);
}

Reference<Payment> TFeesForm::selectedPayment() const {
    const int row = paymentGrid->selectionTop() - paymentGrid->fixedRows();
    if (row < 0 || row >= payments_.size())
        return Reference<Payment>();
    return payments_[row].ref;
}

std::optional<Payment> TFeesForm::selectedPaymentShown() const {
    const Reference<Payment> ref = selectedPayment();
    for (const PaymentRow& p : payments_)
        if (ref && p.ref == ref)
            return p.record;
    return std::nullopt;
}

void TFeesForm::chooseActionExecute() {
    const Reference<Student> chosen = ChooseOnce<Student>(this);
    if (chosen)
        showStudent(chosen);
}

void TFeesForm::searchButtonClick() {
    qint32 number = 0;
    if (!ParseWholeNumber(searchBox->text(), number)) {
        InfoBox("編號錯誤.", this);
        return;
    }
    FeeStudent found;
    if (!StoreCall(this, [&] { found = FeesStore().studentByNumber(number); }))
        return;
    if (!found.ref) {
        InfoBox("找不到編號 '" + QString::number(number) + "' 的學生.", this);
        return;
    }
    showStudent(found.ref);
}

void TFeesForm::paymentActionExecute() {
    if (!studentReference) {
        InfoBox(FeesText::NoStudent, this);
        return;
    }
    FeeStudent student;
    if (!StoreCall(this, [&] { student = FeesStore().student(studentReference); }))
        return;
    TPaymentForm form(this, student);
    // The student's payments as the clerk saw them when the form opened: a
    // payment another desk takes meanwhile is named before this one is
    // stored, so that a fee is not taken twice without a word.
    QVector<PaymentRow> seen = payments_;
    // The form comes back with what was typed until the payment is
    // recorded or the user cancels.
    while (ShowModal(&form) == QDialog::Accepted) {
        RecordedPayment recorded;
        if (!StoreCall(this, [&] { recorded = FeesStore().recordPayment(form.entry(), seen); }))
            continue;
        if (!recorded.refusal.isEmpty()) {
            // The other desk's payments, once named, are the ones seen.
            if (recorded.current) {
                seen = *recorded.current;
                fillGrid();
            }
            InfoBox(recorded.refusal, this);
            continue;
        }
        fillGrid();
        PrintReceipt(this, recorded.ref, false);
        return;
    }
}

void TFeesForm::voidActionExecute() {
    const Reference<Payment> payment = selectedPayment();
    const std::optional<Payment> seen = selectedPaymentShown();
    if (!payment) {
        InfoBox("請先選擇要作廢的收據.", this);
        return;
    }
    QInputDialog ask(this);
    ask.setObjectName("voidReason");
    ask.setWindowTitle("作廢收據");
    AddHelpAction(&ask, "fees.htm");
    ask.setLabelText(voidQuestion() + "\n\n作廢原因:");
    ask.setOkButtonText("確定");
    ask.setCancelButtonText("取消");
    // An empty reason asks again instead of ending the void.
    for (;;) {
        if (ShowModal(&ask) != QDialog::Accepted)
            return;
        if (!ask.textValue().trimmed().isEmpty())
            break;
        InfoBox("請輸入作廢原因.", this);
    }
    QString refusal;
    bool voided = false;
    WithOwnerOverride(this, Act::VoidPayment, [&] {
        voided = StoreCall(
            this, [&] { refusal = FeesStore().voidPayment(payment, ask.textValue(), seen); });
    });
    if (!voided)
        return;
    if (!refusal.isEmpty()) {
        // The receipt as it stands now shows behind the message.
        fillGrid();
        InfoBox(refusal, this);
        return;
    }
    fillGrid();
}

// Which receipt is being voided: its number, the student, the amount and
// the date, as the payment grid shows them.
QString TFeesForm::voidQuestion() const {
    const int row = paymentGrid->selectionTop();
    return QString("作廢收據 %1 嗎?\n學生: %2\n金額: %3\n日期: %4")
        .arg(paymentGrid->cell(0, row), studentLabel->text(), paymentGrid->cell(2, row),
             paymentGrid->cell(1, row));
}

void TFeesForm::exportActionExecute() {
    if (!studentReference) {
        InfoBox(FeesText::NoStudent, this);
        return;
    }
    ExportStatement(this, statement_);
}

void TFeesForm::receiptActionExecute() {
    const Reference<Payment> payment = selectedPayment();
    if (!payment) {
        InfoBox("請先選擇收據.", this);
        return;
    }
    PrintReceipt(this, payment, true);
}

void TFeesForm::historyActionExecute() {
    const Reference<Payment> payment = selectedPayment();
    if (!payment) {
        InfoBox("請先選擇收據.", this);
        return;
    }
    ShowRecordHistory(this, "Payment", payment.oid);
}

void TFeesForm::printActionExecute() {
    if (!studentReference) {
        InfoBox(FeesText::NoStudent, this);
        return;
    }
    PrintStatements(this, {statement_});
}

void TFeesForm::statementsActionExecute() {
    QVector<FeeStatement> all;
    if (!StoreCall(this, [&] { all = FeesStore().statements(from(), till()); }))
        return;
    if (all.isEmpty()) {
        InfoBox("這期間沒有結算單.", this);
        return;
    }
    PrintStatements(this, all);
}

void TFeesForm::outstandingActionExecute() {
    // Who owes at the end of the period the fees window shows.
    TOutstandingForm window(this, toDate->date());
    ShowModal(&window);
}

void TFeesForm::teacherPayActionExecute() {
    TTeacherPayForm window(this);
    window.fromDate->setDate(fromDate->date());
    window.toDate->setDate(toDate->date());
    window.summaryActionExecute();
    ShowModal(&window);
}

void TFeesForm::mailStatementsActionExecute() {
    QVector<FeeStatement> all;
    StatementCentre centre;
    if (!StoreCall(this, [&] {
            all = FeesStore().statements(from(), till());
            centre = ReadStatementCentre();
        }))
        return;
    if (all.isEmpty()) {
        InfoBox("這期間沒有結算單.", this);
        return;
    }
    QVector<Reference<Student>> students;
    QHash<qint64, StudentAttachment> pdfs;
    WorkProgress progress(this, "製作結算單 PDF", static_cast<int>(all.size()));
    for (int i = 0; i < all.size(); ++i) {
        if (!progress.keepGoing(i))
            return;
        const FeeStatement& s = all[i];
        const QByteArray pdf = StatementPdf(centre, s);
        if (pdf.isEmpty()) {
            InfoBox(QString("無法製作 %1 %2 的結算單 PDF.").arg(s.studentId).arg(s.studentName),
                    this);
            return;
        }
        students << s.student;
        pdfs.insert(s.student.oid, {StatementFileName(s, "pdf"), pdf});
    }
    AskToMailStudents(
        this, students,
        [pdfs](Reference<Student> student) {
            return QVector<StudentAttachment>{pdfs.value(student.oid)};
        },
        MailOccasion::statement(from(), till()));
}

// Each student owing at the period's end gets the reminder of the amount
// (with the FPS code to pay it) as a PDF beside the message.
void TFeesForm::mailRemindersActionExecute() {
    QVector<OutstandingRow> owing;
    StatementCentre centre;
    if (!StoreCall(this, [&] {
            owing = FeesStore().outstanding(till(), OutstandingOrder::ByNumber);
            centre = ReadStatementCentre();
        }))
        return;
    QVector<Reference<Student>> students;
    QHash<qint64, StudentAttachment> pdfs;
    WorkProgress progress(this, "製作欠款通知", static_cast<int>(owing.size()));
    for (int i = 0; i < owing.size(); ++i) {
        if (!progress.keepGoing(i))
            return;
        const OutstandingRow& row = owing[i];
        const Reminder reminder{row.student, row.id,     row.name,
                                till(),      row.amount, row.oldestUnpaidMonth};
        const QByteArray pdf = ReminderPdf(centre, reminder);
        if (pdf.isEmpty()) {
            InfoBox(QString("無法製作 %1 %2 的欠款通知 PDF.").arg(row.id).arg(row.name), this);
            return;
        }
        students << row.student;
        pdfs.insert(row.student.oid, {ReminderFileName(reminder), pdf});
    }
    AskToMailStudents(
        this, students,
        [pdfs](Reference<Student> student) {
            return QVector<StudentAttachment>{pdfs.value(student.oid)};
        },
        MailOccasion::reminder(till()));
}

void TFeesForm::closeActionExecute() {
    reject();
}
