// The teacher timetable: the running courses of one teacher with their
// weekly time and enrolled students, one student a row, and seven empty
// columns on which the printed sheet's attendance is marked by hand.
#pragma once

#include "Records.h"

#include <QDialog>

class QAction;
class QLineEdit;
class QPushButton;
class StringGrid;

class TClassScheduleForm : public QDialog {
    Q_OBJECT
public:
    explicit TClassScheduleForm(QWidget* owner);

    void selectTeacherButtonClick();
    void classButtonClick();
    void printActionExecute();
    void closeActionExecute();

    // The teacher shown; null until one is chosen.
    Reference<Teacher> teacherReference;

    QLineEdit* teacher;
    QPushButton* selectTeacherButton;
    QPushButton* printButton;
    QPushButton* uCancel;
    QAction* closeAction;
    StringGrid* grid;

private:
    void resetGrid(bool fixedHeading);
    void appendRow(const QStringList& cells);
};
