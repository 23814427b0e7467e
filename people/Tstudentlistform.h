// The register of students. Opened from the main window, and by the
// enrolment and lesson windows as a student chooser (choosing = true).
#pragma once

#include "Tpersonlistform.h"

#include "Records.h"

#include <QVector>

class TStudentListForm : public TPersonListForm {
    Q_OBJECT
public:
    explicit TStudentListForm(QWidget* owner, bool choosing = false);

    void insertActionExecute() override;
    void updateActionExecute() override;
    void deleteActionExecute() override;
    // Mails the chosen students, or every student shown when one row or
    // none is chosen.
    void mailActionExecute();

    QAction* mailAction;

private:
    QVector<Reference<Student>> mailRecipients() const;
};
