// The centre's settings: the details the printouts and mails head with
// (name, address, telephone, e-mail, an optional logo, and the FPS (轉數快)
// identifier with its bank) and the charging rules every student's fees
// follow (whether an absence or a leave is charged). Saving checks what
// was typed, says in Chinese what is wrong and keeps the form as typed; a
// change of the charging rules first says how many balances it changes
// and is stored only when confirmed. With staff accounts on, changing
// either is the owner's act (a clerk is asked for the owner's override,
// once for both).
#pragma once

#include "Settingsstore.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TCentreDetailsForm : public QDialog {
    Q_OBJECT
public:
    explicit TCentreDetailsForm(QWidget* owner);

    // The details as typed, the logo as chosen.
    CentreDetails details() const;
    void showDetails(const CentreDetails& details);
    // The charging rules as ticked.
    ChargingRules charging() const;
    void showCharging(const ChargingRules& rules);
    // Why the typed details cannot be kept, in Chinese; empty when they can.
    QString fault() const;

    void saveActionExecute();
    void cancelActionExecute();
    void chooseLogoActionExecute();
    void removeLogoActionExecute();
    // Reads a PNG or JPG file as the logo; false (and a message) when it
    // is not one.
    bool takeLogoFile(const QString& file);

    QLineEdit* centreName;
    QPlainTextEdit* address;
    QLineEdit* telephone;
    QLineEdit* email;
    QLabel* logo;
    QLineEdit* fpsIdentifier;
    QLabel* fpsHint;
    QLineEdit* bank;
    QCheckBox* chargeAbsent;
    QCheckBox* chargeLeave;
    QAction* saveAction;
    QAction* cancelAction;
    QAction* chooseLogoAction;
    QAction* removeLogoAction;
    QAction* helpAction;

private:
    void buildDetailBoxes();
    void buildChargingBoxes();
    // Stores what changed, after asking about a change of the charging
    // rules; false when nothing was stored (refused, declined, a fault).
    bool storeChanges(const CentreDetails& details, const ChargingRules& rules);
    void showLogo();
    void showFpsHint();

    QByteArray logoPng_;
};

// Shows the window with the stored details and charging rules; true when
// they were changed.
bool EditCentreDetails(QWidget* owner);
