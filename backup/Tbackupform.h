// The backup window: manual backup and restore, the settings of the
// automatic backups, and the automatic backups the main window runs at
// start-up and at exit.
#pragma once

#include "Archivewriter.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
struct BackupRecord;

class TBackupForm : public QDialog {
    Q_OBJECT
public:
    // Loads the automatic-backup settings, writing the defaults when the
    // database has none yet.
    explicit TBackupForm(QWidget* owner);

    // The start-of-run automatic backup, when one is due.
    void StartupBackup();
    // The end-of-run automatic backup, when the settings ask for one.
    void ExitBackup();
    // Writes the archive of an automatic backup into fileName, replacing an
    // archive of that name; says "備份失敗." itself when it cannot.
    bool WriteArchive(const QString& fileName);

    // Handlers of the window's commands and events.
    void backupClick();
    void restoreClick();
    void helpActionExecute();
    void NoActionExecute();
    void pathButtonClick();
    void path2ButtonClick();
    void BackupFile1NeedDisk(quint16 disk, bool& continueBackup);
    void BackupFile1Progress(const QString& file, int percent);
    // The settings check and save on closing; false keeps the window open.
    bool FormClose();

    QGroupBox* autoGroup;
    QCheckBox* everyday;
    QCheckBox* everytime;
    QSpinBox* totalBackup;
    QCheckBox* backupPath;
    QLineEdit* path;
    QPushButton* pathButton;
    QCheckBox* backupPath2;
    QLineEdit* path2;
    QPushButton* path2Button;
    QWidget* timePanel;
    QLineEdit* backupTime;
    QWidget* hourPanel;
    QCheckBox* everyhour;
    QSpinBox* hour;
    QLabel* note;
    QPushButton* backupButton;
    QPushButton* restoreButton;
    QAction* helpAction;
    QAction* NoAction;
    QPushButton* helpButton;
    QPushButton* NoButton;
    QProgressBar* ProgressBar1;
    QLabel* busyPanel;

    // The archive writer; its size limit is set before every run.
    ArchiveWriter BackupFile1;
    // The files every backup writes: the database file.
    QStringList FileList;
    // The archive's name without its extension, followed by "."; continuation
    // volumes are named by it.
    QString volumeBase;
    // Why the last archive or restore failed (not shown to the user).
    QString lastError;

protected:
    void done(int result) override;

private:
    void buildAutoGroup();
    void buildCommands();
    void loadSettings();
    void showSettings(const BackupRecord& record);
    bool checkSettings();
    // A ticked folder this computer does not have (an external disk not
    // plugged in, a folder moved) is named and never keeps the window
    // open: the user keeps it (the automatic backups pass it by until it
    // is there again) or forgets it.
    void askAboutMissingFolders();
    bool saveSettings();
    bool archiveDatabase(const QString& fileName);
    void writeAutomaticArchives(const QStringList& archives);
    void showBusyPanel();
    bool restoreFrom(const QString& archiveName);
    void chooseFolder(QLineEdit* box);
};
