// The common part of the student and teacher registers: the action panel,
// the search panel, the grid of people and the add, change and delete
// loops. In choosing mode (action panel hidden) the window is a chooser:
// a double-click (or Enter) on a data row closes it with Accepted.
#pragma once

#include "Gridexport.h"
#include "Messageboxes.h"
#include "Modalseam.h"
#include "Stringgrid.h"
#include "Velmodatabase.h"

#include <QDialog>
#include <QLineEdit>
#include <functional>

class QAction;
class QComboBox;
class QPushButton;

class TPersonListForm : public QDialog {
    Q_OBJECT
public:
    StringGrid* grid;
    QWidget* actionPanel;
    QWidget* searchPanel;
    QLineEdit* id;
    QLineEdit* chineseName;
    QComboBox* sortBy;
    QPushButton* searchButton;

    QAction* insertAction;
    QAction* updateAction;
    QAction* deleteAction;
    QAction* exportAction;
    QAction* printAction;
    QAction* closeAction;

    // Refills the grid from the search boxes and commits.
    void fillGrid();
    void searchButtonClick();

    virtual void insertActionExecute() = 0;
    virtual void updateActionExecute() = 0;
    virtual void deleteActionExecute() = 0;
    void exportActionExecute();
    void printActionExecute();
    void closeActionExecute();
    void gridDblClick(int row);

protected:
    struct Layout {
        const char* objectName;
        QString caption;
        const char* table; // "Student" or "Teacher"
        int emailWidth;
        PersonKind kind;
    };
    TPersonListForm(QWidget* owner, bool choosing, const Layout& layout);

    bool choosing() const;
    // The object identifier in column 0 of the top selected row; 0 when
    // nothing (or the heading) is selected.
    qint64 selectedOid() const;
    // Refills and selects the row of keepOid when it is listed.
    void fillGridKeeping(qint64 keepOid);

    template <typename R, typename Form> void insertPerson();
    template <typename R, typename Form> void updatePerson();
    // refusal gives the message that forbids deleting the person, or an
    // empty text when the person may go.
    void deletePerson(const std::function<QString(qint64)>& refusal);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActionPanel();
    void buildSearchPanel();
    void buildGrid();
    bool searchKeyPress(QKeyEvent* event);
    bool gridKeyPress(QKeyEvent* event);
    std::string selectionSql(bool& impossible, QVariantList& params) const;
    void selectAfterFill(qint64 keepOid, int previousRow);
    // The highest number plus one as text (empty when there is none).
    QString proposedNumber();
    bool numberTaken(qint32 number);

    Layout layout_;
};

// Adds a person: the form comes with the next free number proposed and is
// shown again, with what was typed, after every refusal.
template <typename R, typename Form> void TPersonListForm::insertPerson() {
    if (choosing())
        return;
    velmoDatabase& db = Database();
    Form form(this);
    form.id->setText(proposedNumber());
    while (ShowModal(&form) == QDialog::Accepted) {
        R record;
        if (!form.fillRecord(record))
            continue;
        if (numberTaken(record.id)) {
            InfoBox("編號已存在.", this);
            continue;
        }
        fillGridKeeping(db.insert(record).oid);
        return;
    }
    db.commit();
}

// Changes the selected person; a number that stays the same is never a
// duplicate.
template <typename R, typename Form> void TPersonListForm::updatePerson() {
    if (choosing())
        return;
    const qint64 oid = selectedOid();
    if (oid == 0) {
        InfoBox("沒有資料.", this);
        return;
    }
    velmoDatabase& db = Database();
    const Reference<R> ref(oid);
    const std::optional<R> stored = db.get(ref);
    if (!stored) {
        fillGrid();
        return;
    }
    Form form(this);
    form.fillForm(*stored);
    db.commit();
    while (ShowModal(&form) == QDialog::Accepted) {
        std::optional<R> record = db.get(ref);
        if (!record)
            break;
        const qint32 oldNumber = record->id;
        if (!form.fillRecord(*record))
            continue;
        if (record->id != oldNumber && numberTaken(record->id)) {
            InfoBox("編號已存在.", this);
            continue;
        }
        db.update(ref, *record);
        fillGridKeeping(oid);
        return;
    }
    db.commit();
}
