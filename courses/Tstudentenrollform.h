// Enrolment by student: the courses one student is enrolled in, ordered by
// code; courses are added from the course list (one chooser for the whole
// window, so its search and its check box stay) and removed from the list.
// It writes the same course arrays as the enrolment by course.
#pragma once

#include "Records.h"

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class StringGrid;
class TCourseListForm;

class TStudentEnrollForm : public QDialog {
    Q_OBJECT
public:
    explicit TStudentEnrollForm(QWidget* owner);

    QLabel* heading;
    QLineEdit* studentId;
    QPushButton* selectStudentButton;
    QLineEdit* studentName;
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

    // The student shown; null until one is chosen.
    Reference<Student> studentRef;
    // The course chooser, alive as long as this window.
    TCourseListForm* courseChooser;

    void selectStudentButtonClick();
    void fillCourseGrid();
    void insertActionExecute();
    void deleteActionExecute();
    void doneActionExecute();
    void cancelActionExecute();
    void printButtonClick();

private:
    void buildControls();
    void refreshCount();
    void appendCourseRow(Reference<Course> ref, const Course& course);
    void removeGridRow(int row);
};
