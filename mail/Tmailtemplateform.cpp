#include "Tmailtemplateform.h"

#include "Filedialogs.h"
#include "Helpfiles.h"
#include "Messageboxes.h"
#include "Storecall.h"
#include "Windowactions.h"
#include "Windowplacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <functional>

TMailTemplateForm::TMailTemplateForm(QWidget* owner) : QDialog(owner) {
    setObjectName("TMailTemplateForm");
    setWindowTitle("郵件範本");
    list = new QListWidget(this);
    list->setObjectName("list");
    list->setFixedWidth(180);
    auto line = [this](const char* objectName) {
        auto* e = new QLineEdit(this);
        e->setObjectName(objectName);
        return e;
    };
    name = line("name");
    purpose = new QComboBox(this);
    purpose->setObjectName("purpose");
    for (int p = 0; p < MailPurposeCount; ++p)
        purpose->addItem(MailPurposeName(static_cast<MailPurpose>(p)));
    subject = line("subject");
    greetingHead = line("greetingHead");
    greetingHead->setPlaceholderText("親愛的");
    greetingTail = line("greetingTail");
    greetingTail->setPlaceholderText("家長：");
    body = new QPlainTextEdit(this);
    body->setObjectName("body");
    placeholders = new QListWidget(this);
    placeholders->setObjectName("placeholders");
    placeholders->setFixedWidth(210);
    placeholders->setToolTip("按一下, 把資料欄位加到主旨或內容的游標位置");
    for (const MailPlaceholder& p : MailPlaceholders()) {
        auto* item = new QListWidgetItem(p.token + "  " + p.meaning, placeholders);
        item->setData(Qt::UserRole, p.token);
    }
    lastEditor_ = body;
    subject->installEventFilter(this);
    body->installEventFilter(this);
    html = new QCheckBox("HTML 內容", this);
    html->setObjectName("html");
    attachment = line("attachment");
    browseButton = new QPushButton("...", this);
    browseButton->setObjectName("browseButton");

    auto* greeting = new QHBoxLayout;
    greeting->addWidget(greetingHead);
    greeting->addWidget(new QLabel("(學生姓名)", this));
    greeting->addWidget(greetingTail);
    auto* file = new QHBoxLayout;
    file->addWidget(attachment);
    file->addWidget(browseButton);
    auto* form = new QFormLayout;
    auto* bodyRow = new QHBoxLayout;
    bodyRow->addWidget(body, 1);
    auto* placeholderColumn = new QVBoxLayout;
    placeholderColumn->addWidget(new QLabel("資料欄位 (按一下加入):", this));
    placeholderColumn->addWidget(placeholders, 1);
    bodyRow->addLayout(placeholderColumn);
    form->addRow("範本名稱:", name);
    form->addRow("用途:", purpose);
    form->addRow("主旨:", subject);
    form->addRow("稱呼:", greeting);
    form->addRow("內容:", bodyRow);
    form->addRow("", html);
    form->addRow("附加檔案:", file);

    auto* buttons = new QHBoxLayout;
    // Each command has its key, as in the other windows.
    auto button = [&](const char* objectName, const QString& caption, const QKeySequence& key,
                      std::function<void()> handler) {
        auto* b = new QPushButton(this);
        b->setObjectName(objectName);
        b->setAutoDefault(false);
        AttachButton(b, MakeAction(this, QString(objectName).replace("Button", "Action"), caption,
                                   key, std::move(handler)));
        buttons->addWidget(b);
        return b;
    };
    AddHelpAction(this, "mailtemplate.htm");
    newButton = button("newButton", "新範本 F2", Qt::Key_F2, [this] { newButtonClick(); });
    saveButton = button("saveButton", "儲存 F4", Qt::Key_F4, [this] { saveButtonClick(); });
    deleteButton = button("deleteButton", "刪除 F8", Qt::Key_F8, [this] { deleteButtonClick(); });
    button("closeButton", "關閉 Esc", QKeySequence(), [this] { accept(); });
    form->addRow(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list);
    layout->addLayout(form, 1);

    connect(list, &QListWidget::currentRowChanged, this, &TMailTemplateForm::listRowChanged);
    connect(browseButton, &QPushButton::clicked, this, &TMailTemplateForm::browseButtonClick);
    connect(placeholders, &QListWidget::itemClicked, this, &TMailTemplateForm::placeholderClicked);
    resize(940, 560);
    fillList();
    CentreOnScreen(this);
}

void TMailTemplateForm::fillList(Reference<Mail> keep) {
    rows_.clear();
    StoreCall(this, [&] {
        MailStore store;
        // Every purpose has a template, its starter until the centre
        // writes its own.
        for (int p = 0; p < MailPurposeCount; ++p)
            store.templateFor(static_cast<MailPurpose>(p));
        rows_ = store.templates();
    });
    const QSignalBlocker quiet(list);
    list->clear();
    int keepRow = rows_.isEmpty() ? -1 : 0;
    for (int i = 0; i < rows_.size(); ++i) {
        list->addItem(rows_[i].record.name);
        if (rows_[i].ref == keep)
            keepRow = i;
    }
    list->setCurrentRow(keepRow);
    listRowChanged(keepRow);
}

void TMailTemplateForm::showTemplate(const Mail& m, MailPurpose p) {
    name->setText(m.name);
    purpose->setCurrentIndex(static_cast<int>(p));
    subject->setText(m.subject);
    greetingHead->setText(m.greetingHead);
    greetingTail->setText(m.greetingTail);
    body->setPlainText(m.body);
    html->setChecked(m.html);
    attachment->setText(m.attachment);
}

void TMailTemplateForm::listRowChanged(int row) {
    if (row < 0 || row >= rows_.size()) {
        current_ = {};
        showTemplate(Mail{}, MailPurpose::General);
        return;
    }
    current_ = rows_[row].ref;
    showTemplate(rows_[row].record, rows_[row].purpose);
}

void TMailTemplateForm::newButtonClick() {
    const QSignalBlocker quiet(list);
    list->setCurrentRow(-1);
    current_ = {};
    showTemplate(Mail{}, MailPurpose::General);
    name->setFocus();
}

void TMailTemplateForm::saveButtonClick() {
    Mail m{name->text().trimmed(), subject->text(),     greetingHead->text(),
           greetingTail->text(),   body->toPlainText(), attachment->text().trimmed(),
           html->isChecked()};
    if (m.name.isEmpty()) {
        InfoBox("請輸入範本名稱.", this);
        return;
    }
    Reference<Mail> saved;
    const auto chosen = static_cast<MailPurpose>(purpose->currentIndex());
    if (StoreCall(this, [&] { saved = MailStore().saveTemplate(current_, m, chosen); }))
        fillList(saved);
}

void TMailTemplateForm::deleteButtonClick() {
    if (current_.isNull()) {
        InfoBox("沒有資料.", this);
        return;
    }
    const int row = list->currentRow();
    const MailPurpose p =
        row >= 0 && row < rows_.size() ? rows_[row].purpose : MailPurpose::General;
    const auto samePurpose = std::count_if(
        rows_.begin(), rows_.end(), [p](const MailTemplateRow& r) { return r.purpose == p; });
    if (samePurpose <= 1) {
        InfoBox(QString("「%1」是用途「%2」唯一的範本, 不能刪除.\n"
                        "請修改它的內容, 或先建立另一個同用途的範本.")
                    .arg(name->text(), MailPurposeName(p)),
                this);
        return;
    }
    if (!ConfirmBox(QString("刪除範本「%1」?").arg(name->text()), this))
        return;
    if (StoreCall(this, [&] { MailStore().removeTemplate(current_); }))
        fillList();
}

void TMailTemplateForm::browseButtonClick() {
    const QString file = OpenFileName(this, "附加檔案", attachment->text(), "所有檔案 (*)");
    if (!file.isEmpty())
        attachment->setText(file);
}

bool TMailTemplateForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && (watched == subject || watched == body))
        lastEditor_ = static_cast<QWidget*>(watched);
    return QDialog::eventFilter(watched, event);
}

void TMailTemplateForm::placeholderClicked(QListWidgetItem* item) {
    if (!item)
        return;
    const QString token = item->data(Qt::UserRole).toString();
    if (lastEditor_ == subject)
        subject->insert(token);
    else
        body->insertPlainText(token);
    lastEditor_->setFocus();
}
