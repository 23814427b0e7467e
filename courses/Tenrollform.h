// Enrolment by course: the students enrolled in one course, kept in
// ascending order of their numbers; students are added from the student
// list (one chooser for the whole window, so its search stays) and removed
// from the list. Every change is stored and committed at once.
#pragma once

#include "Chooser.h"
#include "Coursestore.h"
#include "Records.h"
#include "Tenrolmentwindow.h"

#include <QVector>

class QLineEdit;

class TEnrollForm : public TEnrolmentWindow {
    Q_OBJECT
public:
    explicit TEnrollForm(QWidget* owner);

    QLineEdit* course;
    QPushButton* selectClassButton;
    QLineEdit* teacher;
    QLineEdit* startTime;
    QLineEdit* hours;
    QLineEdit* hourlyRate;

    // The course shown; null until one is chosen.
    Reference<Course> courseRef;
    // The student chooser, alive as long as this window.
    std::unique_ptr<Chooser<Student>> studentChooser;

    void selectClassButtonClick();
    void insertActionExecute() override;
    void deleteActionExecute() override;

private:
    // The course with its teacher and students, read in one go.
    struct Shown {
        std::optional<Course> course;
        std::optional<Teacher> teacher;
        QVector<EnrolledStudent> enrolled;
    };
    static Shown readCourse(Reference<Course> ref);
    void buildControls();
    // Shows the course as stored now, selecting `keep` (else the row
    // `keepRow`, else the first).
    void showCourse(Reference<Course> ref, Reference<Student> keep = {}, int keepRow = 1);
    void showRead(Reference<Course> ref, const Shown& shown, Reference<Student> keep, int keepRow);
    void followOtherDesks() override;
    // The students of grid rows 1.., in the order of the course's array.
    QVector<Reference<Student>> shownStudents;
};
