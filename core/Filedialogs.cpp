#include "Filedialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QQueue>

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

} // namespace

QString SaveFileName(QWidget* owner, const QString& caption, const QString& startAt,
                     const QString& filter, const QString& defaultSuffix,
                     QString* selectedFilter) {
    lastRequest = {"save", caption, startAt, filter, defaultSuffix};
    Answer a;
    if (takeAnswer(a)) {
        if (selectedFilter)
            *selectedFilter = a.filter.isEmpty() ? filter.section(";;", 0, 0) : a.filter;
        return a.file;
    }
    QFileDialog dialog(owner, caption, startAt, filter);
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
    return withSuffix(dialog.selectedFiles().first(), suffix);
}

QString OpenFileName(QWidget* owner, const QString& caption, const QString& startAt,
                     const QString& filter) {
    lastRequest = {"open", caption, startAt, filter, QString()};
    Answer a;
    if (takeAnswer(a))
        return a.file;
    return QFileDialog::getOpenFileName(owner, caption, startAt, filter);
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

FileDialogRequest LastFileDialogForTest() { return lastRequest; }
