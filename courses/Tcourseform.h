// The form in which one course is entered or changed. It checks the boxes
// that must not be empty when saved, lets the user pick the teacher from
// the teacher list, and copies itself into a Course record (fillRecord),
// refusing a start time or a number it cannot read. The course list does
// the duplicate test and the storing.
#pragma once

#include "Records.h"

#include <QDialog>

class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The start-time box: hour and minute, the hour's first digit optional.
inline const QString StartTimeMask = "09:99;_";

class TCourseForm : public QDialog {
    Q_OBJECT
public:
    explicit TCourseForm(QWidget* owner);

    QLabel* heading;
    QLineEdit* code;
    QLineEdit* title;
    QDateEdit* startDate;
    QDateEdit* completeDate;
    QLineEdit* startTime;
    QLineEdit* hours;
    QLineEdit* hourlyRate;
    QLineEdit* teacher;
    QPushButton* selectTeacherButton;
    QPlainTextEdit* remark;
    QPushButton* uSave;
    QPushButton* uCancel;
    QPushButton* printButton;
    QAction* saveAction;
    QAction* cancelAction;

    // The teacher chosen or shown; null until then.
    Reference<Teacher> teacherRef;

    void fillForm(const Course& course);
    // Copies the form into the record; false (after a message, the record
    // untouched) when the start time, the hours or the fee cannot be read
    // (an empty hours or fee box is no number).
    bool fillRecord(Course& course);
    // The start-time box as five characters, "HH:MM", blanks where nothing
    // was typed.
    QString startTimeText() const;

    void saveActionExecute();
    void cancelActionExecute();
    void selectTeacherButtonClick();
    void printButtonClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void setTabOrderOfControls();
    void showTeacher();
    QDateEdit* makeDatePicker(const QString& name, int left, int top);
    bool readNumber(QLineEdit* box, const QString& boxName, float& out);
};
