#include "Thelpform.h"

#include "Helpfiles.h"
#include "Windowactions.h"
#include "Windowplacement.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QVBoxLayout>

THelpForm::THelpForm(QWidget* owner, const QString& page) : QDialog(owner) {
    setObjectName("THelpForm");
    setWindowTitle("說明");
    resize(820, 640);

    browser = new QTextBrowser(this);
    browser->setObjectName("browser");
    // Pages of the help folder open here; everything else goes to the
    // desktop.
    browser->setOpenLinks(false);
    connect(browser, &QTextBrowser::anchorClicked, this, &THelpForm::linkClicked);
    connect(browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QString("說明") : "說明 - " + title);
    });

    const QString contents = QFileInfo(page).absolutePath() + "/index.htm";
    backAction = MakeAction(this, "backAction", "上一頁", QKeySequence::Back,
                            [this] { browser->backward(); });
    forwardAction = MakeAction(this, "forwardAction", "下一頁", QKeySequence::Forward,
                               [this] { browser->forward(); });
    contentsAction = MakeAction(this, "contentsAction", "目錄", QKeySequence(), [this, contents] {
        browser->setSource(QUrl::fromLocalFile(contents));
    });
    closeAction = MakeAction(this, "closeAction", "關閉 Esc", Qt::Key_Escape, [this] { close(); });
    connect(browser, &QTextBrowser::backwardAvailable, backAction, &QAction::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, forwardAction, &QAction::setEnabled);
    backAction->setEnabled(false);
    forwardAction->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    for (QAction* action : {backAction, forwardAction, contentsAction}) {
        auto* button = new QPushButton(this);
        button->setObjectName(action->objectName().replace("Action", "Button"));
        button->setAutoDefault(false);
        AttachButton(button, action);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* closeButton = new QPushButton(this);
    closeButton->setObjectName("closeButton");
    closeButton->setAutoDefault(false);
    AttachButton(closeButton, closeAction);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser);

    browser->setSource(QUrl::fromLocalFile(page));
    CentreOnScreen(this);
}

QString THelpForm::page() const {
    return browser->source().toLocalFile();
}

void THelpForm::linkClicked(const QUrl& link) {
    const QUrl target = browser->source().resolved(link);
    if (target.isLocalFile() && QFileInfo(target.toLocalFile()).isFile()) {
        browser->setSource(target);
        return;
    }
    const QString where = target.isLocalFile() ? target.toLocalFile() : target.toString();
    OpenOrTell(where, this);
}
