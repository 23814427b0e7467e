#include "Feeswindow.h"

#include "Datetime.h"
#include "Helpfiles.h"
#include "Windowactions.h"

#include <QBoxLayout>
#include <QDateTimeEdit>
#include <QPushButton>

ListCommands MakeListCommands(QWidget* window, const QString& helpPage,
                              const std::function<void()>& exportHandler,
                              const std::function<void()>& printHandler,
                              const std::function<void()>& closeHandler) {
    return {
        MakeAction(window, "exportAction", "輸出 F5", Qt::Key_F5, exportHandler),
        MakeAction(window, "printAction", "列印 F11", Qt::Key_F11, printHandler),
        MakeAction(window, "helpAction", "說明 F1", Qt::Key_F1, [helpPage] { OpenHelp(helpPage); }),
        MakeAction(window, "closeAction", "關閉 Esc", Qt::Key_Escape, closeHandler)};
}

void AddActionButtons(QBoxLayout* row, QWidget* parent, const QList<QAction*>& actions) {
    for (QAction* action : actions) {
        auto* b = new QPushButton(parent);
        b->setObjectName(action->objectName().replace("Action", "Button"));
        b->setAutoDefault(false);
        b->setMinimumHeight(30);
        AttachButton(b, action);
        row->addWidget(b);
    }
}

void SetCurrentMonth(QDateTimeEdit* from, QDateTimeEdit* to) {
    const QDate today = ToCalendarDateTime(TodayMidnight()).date();
    from->setDateTime(QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)));
    to->setDateTime(
        QDateTime(QDate(today.year(), today.month(), today.daysInMonth()), QTime(23, 59, 59)));
}
