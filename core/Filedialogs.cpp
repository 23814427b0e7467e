#include "Filedialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QQueue>
#include <QRegularExpression>
#include <QSettings>

namespace {

struct Answer {
    QString file;
    QString filter;
};

QQueue<Answer> answers;
bool answersQueued = false;
FileDialogRequest lastRequest;

bool takeAnswer(Answer& out) {
    if (!answersQueued)
        return false;
    out = answers.isEmpty() ? Answer{} : answers.dequeue();
    return true;
}

QString withSuffix(const QString& file, const QString& suffix) {
    if (file.isEmpty() || suffix.isEmpty() || !QFileInfo(file).suffix().isEmpty())
        return file;
    return file + (suffix.startsWith('.') ? suffix : "." + suffix);
}

// The kind of a file is its lower-case ending; an .xlsx is the same kind
// as the .xls the dialogs offer.
QString kindOf(const QString& ending) {
    QString kind = ending.toLower();
    if (kind.startsWith('.'))
        kind.remove(0, 1);
    return kind == "xlsx" ? QString("xls") : kind;
}

// The kind a dialog asks for: its default ending, else its first filter's.
QString dialogKind(const QString& filter, const QString& defaultSuffix) {
    if (!defaultSuffix.isEmpty())
        return kindOf(defaultSuffix);
    const QRegularExpressionMatch m = QRegularExpression(R"(\*\.(\w+))").match(filter);
    return m.hasMatch() ? kindOf(m.captured(1)) : QString();
}

// The desk's own settings, in the user's configuration folder (never in
// the database or the data folder: another desk of the same centre keeps
// its own).
QSettings deskSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "velmo", "desk");
}

QString rememberedFolder(const QString& kind) {
    if (kind.isEmpty())
        return QString();
    const QString folder = deskSettings().value("lastFolder/" + kind).toString();
    return QFileInfo(folder).isDir() ? folder : QString();
}

void rememberFolder(const QStringList& kinds, const QString& chosenFile) {
    if (chosenFile.isEmpty())
        return;
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "velmo", "desk");
    const QString folder = QFileInfo(chosenFile).absolutePath();
    for (const QString& kind : kinds)
        if (!kind.isEmpty())
            settings.setValue("lastFolder/" + kind, folder);
}

// Where a dialog starts: a starting point that names a folder is kept (the
// caller chose it); otherwise the folder last used for the kind of file,
// with the file name given.
QString startingPoint(const QString& startAt, const QString& kind) {
    if (startAt.contains('/'))
        return startAt;
    const QString folder = rememberedFolder(kind);
    if (folder.isEmpty())
        return startAt;
    return startAt.isEmpty() ? folder : folder + "/" + startAt;
}

// A chosen file is remembered under the dialog's kind and its own.
void rememberChoice(const QString& kind, const QString& file) {
    rememberFolder({kind, kindOf(QFileInfo(file).suffix())}, file);
}

} // namespace

QString SaveFileName(QWidget* owner, const QString& caption, const QString& startAt,
                     const QString& filter, const QString& defaultSuffix, QString* selectedFilter) {
    const QString kind = dialogKind(filter, defaultSuffix);
    const QString start = startingPoint(startAt, kind);
    lastRequest = {"save", caption, start, filter, defaultSuffix};
    Answer a;
    if (takeAnswer(a)) {
        if (selectedFilter)
            *selectedFilter = a.filter.isEmpty() ? filter.section(";;", 0, 0) : a.filter;
        rememberChoice(kind, a.file);
        return a.file;
    }
    QFileDialog dialog(owner, caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QString suffix = defaultSuffix;
    if (suffix.startsWith('.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    const QString file = withSuffix(dialog.selectedFiles().first(), suffix);
    rememberChoice(kind, file);
    return file;
}

QString OpenFileName(QWidget* owner, const QString& caption, const QString& startAt,
                     const QString& filter) {
    const QString kind = dialogKind(filter, QString());
    const QString start = startingPoint(startAt, kind);
    lastRequest = {"open", caption, start, filter, QString()};
    Answer a;
    if (!takeAnswer(a))
        a.file = QFileDialog::getOpenFileName(owner, caption, start, filter);
    rememberChoice(kind, a.file);
    return a.file;
}

QString ExistingFolder(QWidget* owner, const QString& caption, const QString& startAt) {
    lastRequest = {"folder", caption, startAt, QString(), QString()};
    Answer a;
    if (takeAnswer(a))
        return a.file;
    return QFileDialog::getExistingDirectory(owner, caption, startAt);
}

void QueueFileAnswerForTest(const QString& answer, const QString& selectedFilter) {
    answersQueued = true;
    answers.enqueue({answer, selectedFilter});
}

void ClearFileAnswersForTest() {
    answers.clear();
    answersQueued = false;
}

FileDialogRequest LastFileDialogForTest() {
    return lastRequest;
}
