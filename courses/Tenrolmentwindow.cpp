#include "Tenrolmentwindow.h"

#include "Formlayout.h"
#include "Formprinter.h"
#include "Helpfiles.h"
#include "Messageboxes.h"
#include "Modalseam.h"
#include "Otherdesks.h"
#include "Stringgrid.h"
#include "Tprintpreviewform.h"
#include "Windowactions.h"
#include "Windowplacement.h"

#include <QLabel>
#include <QPushButton>

namespace {

constexpr int ListCaptionHeight = 24;
constexpr int ButtonGap = 8;
// Done and cancel stand a little apart from the commands that change the list.
constexpr int GroupGap = 16;

} // namespace

TEnrolmentWindow::TEnrolmentWindow(QWidget* owner, const QString& objectName, const QString& title,
                                   const QString& countCaption, QSize size)
    : QDialog(owner), countCaption_(countCaption) {
    setObjectName(objectName);
    setWindowTitle(title);
    setFixedSize(size);
    heading = MakeHeading(this, title);
    CentreOnScreen(this);
    connect(&OtherDesks::instance(), &OtherDesks::changed, this,
            &TEnrolmentWindow::followOtherDesksWhileShown);
}

void TEnrolmentWindow::followOtherDesksWhileShown() {
    if (!isVisible())
        return;
    if (holdList_)
        missedChange_ = true;
    else
        followOtherDesks();
}

void TEnrolmentWindow::catchUpWithOtherDesks() {
    if (!missedChange_)
        return;
    missedChange_ = false;
    followOtherDesks();
}

void TEnrolmentWindow::buildList(const QString& caption, QRect listRect) {
    PlaceCaption(this, caption, listRect.left(), listRect.top(), 120, ListCaptionHeight);
    count = PlaceLabel(this, QString(), listRect.right() + 1 - 200, listRect.top(), 200,
                       ListCaptionHeight);
    count->setObjectName("count");

    grid = new StringGrid(this);
    grid->setObjectName("grid");
    grid->setGeometry(listRect.adjusted(0, ListCaptionHeight + 4, 0, 0));
}

void TEnrolmentWindow::buildCommands(int top, int buttonWidth, const QString& helpPage) {
    insertAction =
        MakeAction(this, "insertAction", "加入 F2", Qt::Key_F2, [this] { insertActionExecute(); });
    deleteAction =
        MakeAction(this, "deleteAction", "刪除 F3", Qt::Key_F3, [this] { deleteActionExecute(); });
    doneAction =
        MakeAction(this, "doneAction", "完成 F4", Qt::Key_F4, [this] { doneActionExecute(); });
    cancelAction = MakeAction(this, "cancelAction", "取消 Esc", Qt::Key_Escape,
                              [this] { cancelActionExecute(); });
    AddHelpAction(this, helpPage);
    insertAction->setEnabled(false);
    deleteAction->setEnabled(false);

    int left = grid->geometry().left();
    const auto next = [&left, buttonWidth](int gap) {
        const int here = left;
        left += buttonWidth + gap;
        return here;
    };
    insertButton = MakeActionButton(this, "insertButton", insertAction, next(ButtonGap), top,
                                    buttonWidth, ButtonHeight);
    deleteButton = MakeActionButton(this, "deleteButton", deleteAction, next(ButtonGap), top,
                                    buttonWidth, ButtonHeight);
    printButton = PlaceButton(this, "printButton", "列印", next(GroupGap), top, buttonWidth);
    printButton->setToolTip("列印輸出");
    connect(printButton, &QPushButton::clicked, this, &TEnrolmentWindow::printButtonClick);
    uSave = MakeActionButton(this, "uSave", doneAction, next(ButtonGap), top, buttonWidth,
                             ButtonHeight);
    uCancel = MakeActionButton(this, "uCancel", cancelAction, next(ButtonGap), top, buttonWidth,
                               ButtonHeight);
}

void TEnrolmentWindow::refreshCount() {
    count->setText(countCaption_ + QString::number(grid->rowCount() - 1));
}

void TEnrolmentWindow::enableChanges() {
    insertAction->setEnabled(true);
    deleteAction->setEnabled(true);
}

int TEnrolmentWindow::confirmedRowToRemove() {
    const int row = grid->selectionTop();
    if (row < 1)
        return -1;
    holdList_ = true;
    const bool confirmed =
        ConfirmBox("刪除 " + grid->cell(0, row) + " " + grid->cell(1, row) + "?", this);
    holdList_ = false;
    if (!confirmed)
        catchUpWithOtherDesks();
    return confirmed ? row : -1;
}

void TEnrolmentWindow::removeListRow(int row) {
    grid->deleteRow(row);
    grid->setRow(std::min(row, grid->rowCount() - 1));
    refreshCount();
}

void TEnrolmentWindow::tellRemovedElsewhere(int row) {
    InfoBox(grid->cell(0, row) + " " + grid->cell(1, row) +
                " 已被另一部電腦從登記表刪除. 列表已更新.",
            this);
}

void TEnrolmentWindow::doneActionExecute() {
    accept();
}

void TEnrolmentWindow::cancelActionExecute() {
    reject();
}

void TEnrolmentWindow::printButtonClick() {
    TPrintPreviewForm preview(this);
    PrintFormControls(&preview, this, 100, 50);
    ShowModal(&preview);
}
