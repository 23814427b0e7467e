#include "Tbackupform.h"

TBackupForm::TBackupForm(QWidget* owner) : QDialog(owner) {}
void TBackupForm::StartupBackup() {}
void TBackupForm::ExitBackup() {}
