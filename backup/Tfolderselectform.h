// The folder chooser of the backup window: the mounted file systems as
// drives, the folder tree of the chosen drive and the path of the folder
// selected in it, which is the result when the window ends with OK (F4).
#pragma once

#include <QDialog>

class QAction;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

class TFolderSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit TFolderSelectForm(QWidget* owner);

    // Shows the drive holding folder and selects folder in the tree; an
    // empty or missing folder leaves the first drive shown.
    void setFolder(const QString& folder);
    // The chosen folder's full path.
    QString folder() const;

    QComboBox* drive;
    QTreeView* folderTree;
    QLabel* chosen;
    QAction* okAction;
    QAction* cancelAction;
    QPushButton* okButton;
    QPushButton* cancelButton;

    void driveChange();
    void folderTreeChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillDrives();
    void showStartFolder();
    QFileSystemModel* model_;
    QString startFolder_;
};
