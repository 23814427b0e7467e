// The backup window: manual backup and restore, and the automatic backups
// the main window runs at start-up and at exit.
#pragma once

#include <QDialog>

class TBackupForm : public QDialog {
    Q_OBJECT
public:
    explicit TBackupForm(QWidget* owner);

    // The start-of-run automatic backup, when one is due.
    void StartupBackup();
    // The end-of-run automatic backup, when the settings ask for one.
    void ExitBackup();
};
