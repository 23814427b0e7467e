#include "Windowactions.h"

QAction* MakeAction(QWidget* window, const QString& objectName, const QString& caption,
                    const QKeySequence& key, std::function<void()> handler) {
    auto* action = new QAction(caption, window);
    action->setObjectName(objectName);
    if (!key.isEmpty())
        action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, window, [handler = std::move(handler)] {
        if (handler)
            handler();
    });
    window->addAction(action);
    return action;
}

void AttachButton(QAbstractButton* button, QAction* action) {
    auto sync = [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
    };
    sync();
    QObject::connect(action, &QAction::changed, button, sync);
    QObject::connect(button, &QAbstractButton::clicked, action, [action] {
        if (action->isEnabled())
            action->trigger();
    });
}

QPushButton* MakeActionButton(QWidget* parent, const QString& objectName, QAction* action,
                              int left, int top, int width, int height) {
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setGeometry(left, top, width, height);
    button->setAutoDefault(false);
    AttachButton(button, action);
    return button;
}
