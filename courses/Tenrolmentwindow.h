// What the two enrolment windows share: the heading, the count above the
// list, the list itself and the strip of commands below it (add F2, remove
// F3, print, done F4, cancel Esc, help F1). Add and remove stay disabled
// until the window shows a course or a student.
#pragma once

#include <QDialog>
#include <QRect>

class QAction;
class QLabel;
class QPushButton;
class StringGrid;

class TEnrolmentWindow : public QDialog {
    Q_OBJECT
public:
    QLabel* heading = nullptr;
    QLabel* count = nullptr;
    StringGrid* grid = nullptr;
    QPushButton* insertButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* printButton = nullptr;
    QPushButton* uSave = nullptr;
    QPushButton* uCancel = nullptr;
    QAction* insertAction = nullptr;
    QAction* deleteAction = nullptr;
    QAction* doneAction = nullptr;
    QAction* cancelAction = nullptr;

    virtual void insertActionExecute() = 0;
    virtual void deleteActionExecute() = 0;
    void doneActionExecute();
    void cancelActionExecute();
    void printButtonClick();

protected:
    // `title` is the caption and the heading; the count reads
    // `countCaption` followed by the number of rows.
    TEnrolmentWindow(QWidget* owner, const QString& objectName, const QString& title,
                     const QString& countCaption, QSize size);

    // The caption of the list at the top left of `listRect`, the count at its
    // top right, the grid below them.
    void buildList(const QString& caption, QRect listRect);
    // The five buttons in a row from the left edge of the list at `top`.
    void buildCommands(int top, int buttonWidth, const QString& helpPage);
    void refreshCount();
    // Add and remove work once a course or a student is shown.
    void enableChanges();
    // The selected data row once the user has confirmed its removal
    // ("刪除 <number> <name>?"); -1 when there is none or the answer is no.
    // The list stays as it is while the question is open, so that the row
    // is the one confirmed; another desk's change heard meanwhile is
    // followed by catchUpWithOtherDesks().
    int confirmedRowToRemove();
    void catchUpWithOtherDesks();
    // Takes the row out of the list, selects the row now in its place and
    // counts again.
    void removeListRow(int row);
    // Says that another desk took the row's entry out of the enrolment
    // first (nothing was left to remove here).
    void tellRemovedElsewhere(int row);
    // Another desk changed the records: the window reads its list again,
    // keeping the selected entry (what each window does in followOtherDesks).
    void followOtherDesksWhileShown();
    virtual void followOtherDesks() = 0;

private:
    QString countCaption_;
    bool holdList_ = false;
    bool missedChange_ = false;
};
