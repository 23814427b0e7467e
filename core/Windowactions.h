// Commands of a window: an action with its caption and key, reachable by
// the key anywhere in the window and by a button that shows the caption.
// The button follows the action's caption and enabling.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QPushButton>
#include <functional>

// Creates an action owned by window, named objectName, with its caption
// and key; triggering it calls handler.
QAction* MakeAction(QWidget* window, const QString& objectName, const QString& caption,
                    const QKeySequence& key, std::function<void()> handler);
// Makes button show the action's caption and trigger it when clicked.
void AttachButton(QAbstractButton* button, QAction* action);
// A push button at a fixed place, attached to the action.
QPushButton* MakeActionButton(QWidget* parent, const QString& objectName, QAction* action,
                              int left, int top, int width, int height);
