// Sends a template to a list of students: the template is chosen, the
// students are shown with their addresses, and "傳送" sends one message
// each with a progress bar that can be cancelled. What went, what was
// refused and who has no address is reported at the end. The mail
// settings, the templates and the log open from here.
#pragma once

#include "Mailing.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

// Files a particular student gets besides the template's attachment.
using OwnAttachments = std::function<QVector<MailAttachment>(const MailRecipient&)>;

class TMailSendForm : public QDialog {
    Q_OBJECT
public:
    TMailSendForm(QWidget* owner, const QVector<Reference<Student>>& students,
                  OwnAttachments ownAttachments = {});

    QComboBox* templateBox;
    QTableWidget* recipientGrid;
    QProgressBar* progress;
    QLabel* status;
    QPushButton* sendButton;
    QPushButton* cancelButton;
    QPushButton* setupButton;
    QPushButton* templateButton;
    QPushButton* logButton;

    void sendButtonClick();
    void cancelButtonClick();
    // The Chinese summary of a finished sending.
    static QString summary(const MailingResult& result);

private:
    void fillTemplates();
    void fillRecipients();
    bool progressed(int done, int total, const QString& name);
    void pause(int seconds);

    OwnAttachments ownAttachments_;
    QVector<MailRecipient> recipients_;
    QVector<MailTemplateRow> templates_;
    bool sending_ = false;
    bool cancelled_ = false;
};

// Opens the send window for the students, in the order given; says
// "沒有資料." instead when there is nobody to mail.
void MailStudents(QWidget* owner, const QVector<Reference<Student>>& students,
                  OwnAttachments ownAttachments = {});
