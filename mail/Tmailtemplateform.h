// The mail templates: a list of names beside the chosen template's name,
// subject, greeting (the recipient's name goes between its head and its
// tail), body, plain or HTML, and attached file.
#pragma once

#include "Mailstore.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TMailTemplateForm : public QDialog {
    Q_OBJECT
public:
    explicit TMailTemplateForm(QWidget* owner);

    QListWidget* list;
    QLineEdit* name;
    QLineEdit* subject;
    QLineEdit* greetingHead;
    QLineEdit* greetingTail;
    QPlainTextEdit* body;
    QCheckBox* html;
    QLineEdit* attachment;
    QPushButton* browseButton;
    QPushButton* newButton;
    QPushButton* saveButton;
    QPushButton* deleteButton;

    void fillList(Reference<Mail> keep = {});
    void listRowChanged(int row);
    void newButtonClick();
    void saveButtonClick();
    void deleteButtonClick();
    void browseButtonClick();

private:
    void showTemplate(const Mail& mail);
    QVector<MailTemplateRow> rows_; // beside the list's rows
    Reference<Mail> current_;
};
