// The common part of the student and teacher forms: heading, labelled
// boxes at fixed places, the save, cancel and print buttons, Enter moving
// to the next box, and the number check of fillRecord. The form never
// touches the database; the list window that opened it checks and stores.
#pragma once

#include <QDialog>
#include <QVector>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TPersonForm : public QDialog {
    Q_OBJECT
public:
    QLabel* heading;
    QLineEdit* chineseName;
    QLineEdit* id;
    QLineEdit* tel1;
    QLineEdit* tel2;
    QLineEdit* tel3;
    QLineEdit* email;
    QLineEdit* fax;
    QPlainTextEdit* address;
    QPlainTextEdit* remark;

    QPushButton* printButton;
    QPushButton* uSave;
    QPushButton* uCancel;
    QAction* saveAction;
    QAction* cancelAction;

    void saveActionExecute();
    void cancelActionExecute();
    void printButtonClick();

protected:
    TPersonForm(QWidget* owner, const char* objectName, const QString& caption);

    // A one-line box with its label ending just left of it.
    QLineEdit* addLine(const char* name, const QString& label, int left, int top, int width);
    QPlainTextEdit* addMemo(const char* name, const QString& label, int left, int top, int width,
                            int height);
    // Tab follows this order; id is reached by the mouse only.
    void setTabChain(const QVector<QWidget*>& boxes);
    // The number box as a whole number; says "編號錯誤." when it is none.
    bool readNumber(qint32& number);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool chineseNameKeyPress(QWidget* box, int key);
};
