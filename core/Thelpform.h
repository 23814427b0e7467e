// The program's own help window: a simple browser of the help pages, used
// when no program on the desktop opens web pages. Links between the pages
// work; links to other sites go to the desktop.
#pragma once

#include <QDialog>
#include <QUrl>

class QAction;
class QTextBrowser;

class THelpForm : public QDialog {
    Q_OBJECT
public:
    // Opens on the page (a full file name).
    THelpForm(QWidget* owner, const QString& page);

    // The file of the page on view.
    QString page() const;

    QTextBrowser* browser;
    QAction* backAction;
    QAction* forwardAction;
    QAction* contentsAction;
    QAction* closeAction;

private:
    void linkClicked(const QUrl& link);
};
