// Enrolment by course: the students enrolled in one course, kept in
// ascending order of their numbers; students are added from the student
// list (one chooser for the whole window, so its search stays) and removed
// from the list. Every change is stored and committed at once.
#pragma once

#include "Records.h"

#include <QDialog>
#include <QVector>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class StringGrid;
class TStudentListForm;

class TEnrollForm : public QDialog {
    Q_OBJECT
public:
    explicit TEnrollForm(QWidget* owner);

    QLabel* heading;
    QLineEdit* course;
    QPushButton* selectClassButton;
    QLineEdit* teacher;
    QLineEdit* startTime;
    QLineEdit* hours;
    QLineEdit* hourlyRate;
    QLabel* count;
    StringGrid* grid;
    QPushButton* insertButton;
    QPushButton* deleteButton;
    QPushButton* printButton;
    QPushButton* uSave;
    QPushButton* uCancel;
    QAction* insertAction;
    QAction* deleteAction;
    QAction* doneAction;
    QAction* cancelAction;

    // The course shown; null until one is chosen.
    Reference<Course> courseRef;
    // The student chooser, alive as long as this window.
    TStudentListForm* studentChooser;

    void selectClassButtonClick();
    void insertActionExecute();
    void deleteActionExecute();
    void doneActionExecute();
    void cancelActionExecute();
    void printButtonClick();

private:
    void buildControls();
    void showCourse(Reference<Course> ref);
    void refreshCount();
    void insertGridRow(int row, const Student& student);
    void removeGridRow(int row);
    // The students of grid rows 1.., in the order of the course's array.
    QVector<Reference<Student>> shownStudents;
};
