// What the fees windows share: the export, print, help and close commands
// of a list window, a row of buttons for commands, and a period that
// starts as the current month.
#pragma once

#include <QList>
#include <QString>
#include <functional>

class QAction;
class QBoxLayout;
class QDateTimeEdit;
class QWidget;

struct ListCommands {
    QAction* exportAction;
    QAction* printAction;
    QAction* helpAction;
    QAction* closeAction;
};

// "輸出 F5", "列印 F11", "說明 F1" (opens the help page) and "關閉 Esc".
ListCommands MakeListCommands(QWidget* window, const QString& helpPage,
                              const std::function<void()>& exportHandler,
                              const std::function<void()>& printHandler,
                              const std::function<void()>& closeHandler);
// One button a command, named after it ("printAction" gives
// "printButton"), added to the row.
void AddActionButtons(QBoxLayout* row, QWidget* parent, const QList<QAction*>& actions);
// The first and the last day of today's month.
void SetCurrentMonth(QDateTimeEdit* from, QDateTimeEdit* to);
