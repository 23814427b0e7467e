// The save, open and folder dialogs, one function each. Tests queue the
// answers with QueueFileAnswerForTest: each call then takes the next queued
// answer instead of showing a dialog (an empty text answers "cancel"); the
// selected filter of a save dialog can be queued too. LastFileDialogForTest
// tells what the last call asked for (title, folder, filter).
//
// A dialog that is not given a starting folder starts in the folder last
// used on this desk for its kind of file (.csv, .xls, .pdf, .vbf ...); the
// folders are kept in the user's configuration folder (velmo/desk.ini).
#pragma once

#include <QString>
#include <QWidget>

struct FileDialogRequest {
    QString kind; // "save", "open" or "folder"
    QString caption;
    QString folder; // starting folder or file
    QString filter; // "Excel File (*.xls)" style filters, ";;" between
    QString defaultSuffix;
};

// Returns the chosen file or an empty text on cancel. selectedFilter, when
// given, receives the filter the user chose.
QString SaveFileName(QWidget* owner, const QString& caption, const QString& startAt,
                     const QString& filter, const QString& defaultSuffix,
                     QString* selectedFilter = nullptr);
QString OpenFileName(QWidget* owner, const QString& caption, const QString& startAt,
                     const QString& filter);
QString ExistingFolder(QWidget* owner, const QString& caption, const QString& startAt);

void QueueFileAnswerForTest(const QString& answer, const QString& selectedFilter = QString());
void ClearFileAnswersForTest();
FileDialogRequest LastFileDialogForTest();
