#include "Tbackupform.h"

#include "Archivevolumes.h"
#include "Backupstore.h"
#include "Datetime.h"
#include "Filedialogs.h"
#include "Formlayout.h"
#include "Helpfiles.h"
#include "Messageboxes.h"
#include "Modalseam.h"
#include "Owneroverride.h"
#include "Platformseams.h"
#include "Settingsstore.h"
#include "Storecall.h"
#include "Tfolderselectform.h"
#include "Tyesnoform.h"
#include "Velmodatabase.h"
#include "Windowactions.h"
#include "Windowplacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include <limits>

namespace {

const QString BackupFilter = "備份檔案 (*.vbf)";
const QString BackupSuffix = ".vbf";
// The largest archive file: no splitting in practice.
constexpr qint64 MaxArchiveSize = std::numeric_limits<qint32>::max();
constexpr int MaxSlots = 127;

// The bytes an archive file may take in folder: its free space less 1024,
// at most MaxArchiveSize. When the free space cannot be read (or there is
// no room at all) the archive is not split, and a write that does not fit
// fails as a whole.
qint64 SizeLimitFor(const QString& folder) {
    const qint64 limit = FreeDiskSpace(folder) - 1024;
    if (limit <= 0)
        return 0;
    return std::min(limit, MaxArchiveSize);
}

bool IsFolder(const QString& text) {
    return !text.trimmed().isEmpty() && QFileInfo(text.trimmed()).isDir();
}

// The folder text and a file name, with one separator between them.
QString InFolder(const QString& folder, const QString& name) {
    return folder.endsWith('/') ? folder + name : folder + "/" + name;
}

// The backup window's rows are a little taller than a form's.
constexpr int RowHeight = 26;

QLineEdit* FolderBox(QWidget* parent, const QString& name, int top) {
    return PlaceEdit(parent, name, 150, top, 560, 28);
}

QPushButton* SmallButton(QWidget* parent, const QString& name, int top) {
    return PlaceButton(parent, name, "...", 716, top, 44, 28);
}

// "備份失敗." and why, the technical text kept as the message's details.
QString BackupFailure(const QString& reason) {
    return reason.isEmpty() ? QString("備份失敗.") : "備份失敗. " + reason;
}

} // namespace

TBackupForm::TBackupForm(QWidget* owner) : QDialog(owner) {
    setObjectName("TBackupForm");
    setWindowTitle("備份");
    setFixedSize(802, 463);
    buildAutoGroup();
    buildCommands();

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(0, 440, 802, 23);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();

    busyPanel = new QLabel("資料庫備份中，請稍後.... ", this);
    busyPanel->setObjectName("busyPanel");
    busyPanel->setGeometry(0, 0, 802, 440);
    busyPanel->setAlignment(Qt::AlignCenter);
    busyPanel->setAutoFillBackground(true);
    QFont big = busyPanel->font();
    big.setPixelSize(28);
    big.setBold(true);
    busyPanel->setFont(big);
    busyPanel->hide();

    BackupFile1.onProgress = [this](const QString& file, int percent) {
        BackupFile1Progress(file, percent);
    };
    BackupFile1.onNeedDisk = [this](quint16 disk) {
        bool continueBackup = true;
        BackupFile1NeedDisk(disk, continueBackup);
        return continueBackup;
    };

    if (Database().isOpen()) {
        FileList << BackupStore().databaseFile();
        loadSettings();
    }
    CentreOnScreen(this);
}

void TBackupForm::buildAutoGroup() {
    autoGroup = new QGroupBox("自動備份", this);
    autoGroup->setObjectName("autoGroup");
    autoGroup->setGeometry(12, 8, 778, 176);

    everyday = PlaceCheckBox(autoGroup, "everyday", "每日", 20, 32, 100, RowHeight);
    everyday->setChecked(true);
    everytime = PlaceCheckBox(autoGroup, "everytime", "每次離開", 130, 32, 130, RowHeight);
    PlaceCaption(autoGroup, "保留數目:", 290, 32, 90, RowHeight);
    totalBackup = new QSpinBox(autoGroup);
    totalBackup->setObjectName("totalBackup");
    totalBackup->setGeometry(380, 30, 70, 30);
    totalBackup->setRange(1, MaxSlots);
    totalBackup->setValue(7);
    // The number is changed with the arrows only.
    totalBackup->findChild<QLineEdit*>()->setReadOnly(true);

    timePanel = new QWidget(autoGroup);
    timePanel->setObjectName("timePanel");
    timePanel->setGeometry(480, 28, 280, 34);
    PlaceCaption(timePanel, "備份時間:", 0, 4, 90, RowHeight);
    backupTime = new QLineEdit("00:00", timePanel);
    backupTime->setObjectName("backupTime");
    backupTime->setGeometry(90, 2, 80, 28);
    timePanel->hide();

    backupPath = PlaceCheckBox(autoGroup, "backupPath", "備份位置一:", 20, 82, 130, RowHeight);
    path = FolderBox(autoGroup, "path", 80);
    pathButton = SmallButton(autoGroup, "pathButton", 80);
    backupPath2 = PlaceCheckBox(autoGroup, "backupPath2", "備份位置二:", 20, 126, 130, RowHeight);
    path2 = FolderBox(autoGroup, "path2", 124);
    path2Button = SmallButton(autoGroup, "path2Button", 124);
    connect(pathButton, &QPushButton::clicked, this, [this] { pathButtonClick(); });
    connect(path2Button, &QPushButton::clicked, this, [this] { path2ButtonClick(); });

    hourPanel = new QWidget(autoGroup);
    hourPanel->setObjectName("hourPanel");
    // Never shown: the timed option is kept and checked, nothing more.
    hourPanel->setGeometry(480, 28, 280, 34);
    everyhour = PlaceCheckBox(hourPanel, "everyhour", "定時", 0, 4, 80, RowHeight);
    PlaceCaption(hourPanel, "每小時:", 90, 4, 70, RowHeight);
    hour = new QSpinBox(hourPanel);
    hour->setObjectName("hour");
    hour->setGeometry(160, 2, 70, 28);
    hour->setRange(-999, 999);
    hour->setValue(1);
    hourPanel->hide();
}

void TBackupForm::buildCommands() {
    note = new QLabel("如果選擇兩個備份位置, 自動備份會建立兩份備份檔在兩個位置. "
                      "如果兩個都不選擇, 自動備份會在資料庫位置建立一份備份.",
                      this);
    note->setObjectName("note");
    note->setGeometry(12, 194, 778, 48);
    note->setWordWrap(true);

    backupButton = new QPushButton("執行備份", this);
    backupButton->setObjectName("backupButton");
    backupButton->setGeometry(12, 250, 380, 96);
    backupButton->setAutoDefault(false);
    QFont bold = backupButton->font();
    bold.setPixelSize(26);
    bold.setBold(true);
    backupButton->setFont(bold);
    connect(backupButton, &QPushButton::clicked, this, [this] { backupClick(); });

    restoreButton = new QPushButton("執行修復 (會取代現有資料庫)", this);
    restoreButton->setObjectName("restoreButton");
    restoreButton->setGeometry(410, 250, 380, 44);
    restoreButton->setAutoDefault(false);
    QPalette red = restoreButton->palette();
    red.setColor(QPalette::ButtonText, Qt::red);
    restoreButton->setPalette(red);
    connect(restoreButton, &QPushButton::clicked, this, [this] { restoreClick(); });

    helpAction =
        MakeAction(this, "helpAction", "說明 F1", Qt::Key_F1, [this] { helpActionExecute(); });
    NoAction =
        MakeAction(this, "NoAction", "關閉 Esc", Qt::Key_Escape, [this] { NoActionExecute(); });
    helpButton = MakeActionButton(this, "helpButton", helpAction, 534, 384, 120, 36);
    NoButton = MakeActionButton(this, "NoButton", NoAction, 670, 384, 120, 36);
}

// Settings: the stored BackupRecord fills the controls; without one the
// defaults are stored (and shown).
void TBackupForm::loadSettings() {
    StoreCall(this, [&] { showSettings(SettingsStore().backupSettings()); });
}

void TBackupForm::showSettings(const BackupRecord& record) {
    everytime->setChecked(record.everytime);
    everyday->setChecked(record.everyday);
    everyhour->setChecked(record.everyhour);
    hour->setValue(record.hour);
    totalBackup->setValue(record.totalBackup);
    path->setText(record.path);
    path2->setText(record.path2);
    backupTime->setText(TimeOfDayText(record.lastBackupDate));
    backupPath->setChecked(record.backupPath);
    backupPath2->setChecked(record.backupPath2);
}

void TBackupForm::done(int result) {
    if (!FormClose())
        return;
    QDialog::done(result);
}

bool TBackupForm::FormClose() {
    // After a restore the database is closed and the program ends.
    if (!Database().isOpen())
        return true;
    if (!checkSettings())
        return false;
    askAboutMissingFolders();
    return saveSettings();
}

// The first failing check is shown and keeps the window open.
bool TBackupForm::checkSettings() {
    struct Check {
        bool failed;
        QString message;
        QWidget* focus;
    };
    const bool bothLocations = backupPath->isChecked() && backupPath2->isChecked();
    const Check checks[] = {
        {backupPath->isChecked() && path->text().trimmed().isEmpty(), "請選擇備份位置一的資料夾.",
         path},
        {backupPath2->isChecked() && path2->text().trimmed().isEmpty(), "請選擇備份位置二的資料夾.",
         path2},
        {bothLocations && path->text() == path2->text(), "兩個備份位置不能相同.", nullptr},
        {totalBackup->value() > MaxSlots, "保留數目必須小過128.", nullptr},
        {hour->value() > 127, "每小時必須小過128.", nullptr},
        {everyhour->isChecked() && !everytime->isChecked(), "如選擇每小時, 必須選擇每次離開",
         nullptr},
        {everyhour->isChecked() && hour->value() <= 0, "每小時必須輸入-127.", nullptr},
    };
    for (const Check& check : checks) {
        if (!check.failed)
            continue;
        InfoBox(check.message, this);
        if (check.focus)
            check.focus->setFocus();
        return false;
    }
    return true;
}

void TBackupForm::askAboutMissingFolders() {
    const struct {
        QCheckBox* ticked;
        QLineEdit* folder;
        QString name;
    } locations[] = {{backupPath, path, "備份位置一"}, {backupPath2, path2, "備份位置二"}};
    for (const auto& l : locations) {
        if (!l.ticked->isChecked() || IsFolder(l.folder->text()))
            continue;
        const bool forget =
            ConfirmBox(l.name + "的資料夾 " + l.folder->text().trimmed() +
                           " 在這部電腦找不到 (外置磁碟未接上, 或已移走), 自動備份會略過它.\n"
                           "要忘記這位置嗎?\n"
                           "是: 不再備份到這裏.  否: 保留, 接上後再備份到這裏.",
                       this);
        if (forget)
            l.ticked->setChecked(false);
    }
}

bool TBackupForm::saveSettings() {
    return StoreCall(this, [&] {
        SettingsStore store;
        BackupRecord record = store.backupSettings();
        record.everytime = everytime->isChecked();
        record.everyday = everyday->isChecked();
        record.everyhour = everyhour->isChecked();
        record.totalBackup = static_cast<qint8>(totalBackup->value());
        record.hour = static_cast<qint8>(hour->value());
        record.path = path->text().trimmed();
        record.path2 = path2->text().trimmed();
        record.backupPath = backupPath->isChecked();
        record.backupPath2 = backupPath2->isChecked();
        SetTimeOfDay(record.lastBackupDate, backupTime->text());
        store.saveBackupSettings(record);
    });
}

void TBackupForm::NoActionExecute() {
    close();
}

void TBackupForm::helpActionExecute() {
    // The centre's own copies in the database folder come first, then the
    // installed pages; every page found is opened.
    OpenHelpPages({"BackupForm.htm", "install.htm", "../server_help/backup.htm"}, this);
}

void TBackupForm::pathButtonClick() {
    chooseFolder(path);
}
void TBackupForm::path2ButtonClick() {
    chooseFolder(path2);
}

// The chooser opens at the box's folder, or at the database folder.
void TBackupForm::chooseFolder(QLineEdit* box) {
    TFolderSelectForm chooser(this);
    const QString folder = box->text().trimmed();
    chooser.setFolder(IsFolder(folder) ? folder : Database().databaseFolder);
    if (ShowModal(&chooser) == QDialog::Accepted)
        box->setText(chooser.folder());
}

void TBackupForm::backupClick() {
    velmoDatabase& db = Database();
    const QString folderText = backupPath->isChecked() ? path->text() : path2->text();
    const QString startAt =
        folderText.trimmed().isEmpty() ? db.databaseName : InFolder(folderText, db.databaseName);
    const QString fileName =
        SaveFileName(this, "請輸入備份檔案", startAt, BackupFilter, BackupSuffix);
    if (fileName.isEmpty())
        return;
    // The old archive stays until the new one is complete and takes its place.
    if (QFileInfo::exists(fileName) && !ConfirmBox(fileName + "已存在, 取代它嗎?", this))
        return;
    BusyCursor busy;
    repaint(); // no trace of the closed dialogs while the archive is written
    BackupFile1.sizeLimit = SizeLimitFor(QFileInfo(fileName).absolutePath());
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    volumeBase = VolumeBase(fileName);
    const bool done = archiveDatabase(fileName);
    ProgressBar1->hide();
    busy.restore();
    InfoBox(done ? "備份完成." : BackupFailure(lastError), this);
}

// Asks for the next disk; the archive goes on in volumeBase + disk number.
// A volume file of that name from an older archive is replaced when the
// new archive is complete, so a stopped backup leaves the old one whole.
void TBackupForm::BackupFile1NeedDisk(quint16 disk, bool& continueBackup) {
    TYesNoForm question(this);
    question.msg->setText("請輸入磁碟片#" + QString::number(disk));
    question.msg->move(question.msg->x(), 40);
    question.YesAction->setText("確定");
    question.NoAction->setText("取消");
    question.NoButton->setFocus();
    continueBackup = ShowModal(&question) == mrYes;
    if (continueBackup)
        BackupFile1.sizeLimit = SizeLimitFor(QFileInfo(volumeBase).absolutePath());
}

void TBackupForm::BackupFile1Progress(const QString&, int percent) {
    ProgressBar1->setValue(percent);
    ProgressBar1->repaint();
}

bool TBackupForm::WriteArchive(const QString& fileName) {
    BackupFile1.sizeLimit = MaxArchiveSize;
    volumeBase = VolumeBase(fileName);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    const bool done = archiveDatabase(fileName);
    if (!done)
        InfoBox(BackupFailure(lastError), this);
    ProgressBar1->hide();
    return done;
}

// The archive of the database into fileName; the reason of a failure is
// kept in lastError.
bool TBackupForm::archiveDatabase(const QString& fileName) {
    lastError = BackupStore().writeArchive(BackupFile1, fileName);
    return lastError.isEmpty();
}

void TBackupForm::restoreClick() {
    velmoDatabase& db = Database();
    const QString folderText = (backupPath->isChecked() ? path->text() : path2->text()).trimmed();
    const QString folder = folderText.isEmpty() ? db.databaseFolder : folderText;
    const QString fileName =
        OpenFileName(this, "開啟", InFolder(folder, db.databaseName), BackupFilter);
    if (fileName.isEmpty())
        return;
    if (!QFileInfo(fileName).isFile()) {
        InfoBox("檔案不存在.", this);
        return;
    }
    if (!WarningBox("修復會取代現有的資料庫, 確定嗎?", this))
        return;
    WithOwnerOverride(this, Act::RestoreBackup, [&] { restoreFrom(fileName); });
}

// Unpacks the archive beside the database and checks the copy; only a
// sound copy replaces the database file, after which the program ends.
bool TBackupForm::restoreFrom(const QString& archiveName) {
    BusyCursor busy;
    repaint();
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    const RestoreOutcome outcome =
        BackupStore().restore(archiveName, [this](const QString& file, int percent) {
            BackupFile1Progress(file, percent);
        });
    lastError = outcome.reason;
    ProgressBar1->hide();
    busy.restore();
    if (outcome.kind == RestoreOutcome::Refused) {
        InfoBox("修復失敗. 備份檔無效, 現有資料庫沒有改變.\n" + outcome.reason, this);
        return false;
    }
    const bool restored = outcome.kind == RestoreOutcome::Restored;
    QString message = restored ? "修復完成. 請重新執行程式." : "修復失敗. 請重新執行程式.";
    if (!outcome.reason.isEmpty())
        message += "\n" + outcome.reason;
    if (!outcome.leftOut.isEmpty())
        message += "\n備份檔內以下不屬於本程式記錄的部分沒有還原: " + outcome.leftOut.join(", ");
    InfoBox(message, this);
    EndProcess(0);
    return restored;
}

void TBackupForm::showBusyPanel() {
    busyPanel->show();
    busyPanel->raise();
    show();
    raise();
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TBackupForm::StartupBackup() {
    if (!Database().isOpen())
        return;
    // What an interrupted backup or restore of an earlier run left behind.
    StoreCall(this, [] { BackupStore().removeLeftovers(); });
    QStringList archives;
    if (!StoreCall(this, [&] { archives = BackupStore().startupArchives(); }) || archives.isEmpty())
        return;
    showBusyPanel();
    writeAutomaticArchives(archives);
}

void TBackupForm::ExitBackup() {
    if (!Database().isOpen())
        return;
    QStringList archives;
    if (!StoreCall(this, [&] { archives = BackupStore().exitArchives(); }) || archives.isEmpty())
        return;
    showBusyPanel();
    writeAutomaticArchives(archives);
}

// The archives one after the other; a failed one is reported and the next
// is still written.
void TBackupForm::writeAutomaticArchives(const QStringList& archives) {
    for (const QString& archive : archives)
        WriteArchive(archive);
}
