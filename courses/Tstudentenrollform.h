// Enrolment by student: the courses one student is enrolled in, ordered by
// code; courses are added from the course list (one chooser for the whole
// window, so its search and its check box stay) and removed from the list.
// It writes the same course arrays as the enrolment by course.
#pragma once

#include "Chooser.h"
#include "Records.h"
#include "Tenrolmentwindow.h"

#include <QVector>

class QLineEdit;

class TStudentEnrollForm : public TEnrolmentWindow {
    Q_OBJECT
public:
    explicit TStudentEnrollForm(QWidget* owner);

    QLineEdit* studentId;
    QPushButton* selectStudentButton;
    QLineEdit* studentName;

    // The student shown; null until one is chosen.
    Reference<Student> studentRef;
    // The course chooser, alive as long as this window.
    std::unique_ptr<Chooser<Course>> courseChooser;

    void selectStudentButtonClick();
    void fillCourseGrid();
    void insertActionExecute() override;
    void deleteActionExecute() override;

private:
    void buildControls();
    // Shows the student's courses as stored now, selecting `keep` (else the
    // row `keepRow`); quietly nothing when they cannot be read.
    void fillCourseGrid(Reference<Course> keep, int keepRow, bool quiet);
    void followOtherDesks() override;
    // The courses of grid rows 1.., in the order shown.
    QVector<Reference<Course>> shownCourses;
};
