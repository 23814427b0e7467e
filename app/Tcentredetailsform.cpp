#include "Tcentredetailsform.h"

#include "Emailaddress.h"
#include "Feesstore.h"
#include "Filedialogs.h"
#include "Formlayout.h"
#include "Fpsidentifier.h"
#include "Helpfiles.h"
#include "Messageboxes.h"
#include "Modalseam.h"
#include "Owneroverride.h"
#include "Storecall.h"
#include "Windowactions.h"
#include "Windowplacement.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// A logo is kept small: printed at most 56 page pixels high, it is stored
// at most this size so that the records stay small.
const QSize LargestLogo(600, 300);
const QSize ShownLogo(160, 64);

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

namespace {

const int LabelLeft = 16, LabelWidth = 110, BoxLeft = 134, BoxWidth = 440;

// "缺席收費 改為 不收費: 全中心適用, 2 位學生的結欠會改變. 確定嗎?": each
// switch that changes, and how many balances.
QString chargingQuestion(const ChargingRules& stored, const ChargingRules& rules, int affected) {
    QStringList changes;
    const auto note = [&](const QString& name, bool was, bool now) {
        if (was != now)
            changes << name + " 改為 " + (now ? "收費" : "不收費");
    };
    note("缺席收費", stored.chargeAbsent, rules.chargeAbsent);
    note("請假收費", stored.chargeLeave, rules.chargeLeave);
    return changes.join(", ") +
           QString(": 全中心適用, %1 位學生的結欠會改變. 確定嗎?").arg(affected);
}

bool sameRules(const ChargingRules& a, const ChargingRules& b) {
    return a.chargeAbsent == b.chargeAbsent && a.chargeLeave == b.chargeLeave;
}

} // namespace

TCentreDetailsForm::TCentreDetailsForm(QWidget* owner) : QDialog(owner) {
    setObjectName("TCentreDetailsForm");
    setWindowTitle("補習社資料");
    helpAction = AddHelpAction(this, "centre.htm");
    setFixedSize(600, 520);
    buildDetailBoxes();
    buildChargingBoxes();
    showCharging(ChargingRules());

    saveAction =
        MakeAction(this, "saveAction", "儲存 F4", Qt::Key_F4, [this] { saveActionExecute(); });
    cancelAction = MakeAction(this, "cancelAction", "取消 Esc", Qt::Key_Escape,
                              [this] { cancelActionExecute(); });
    MakeActionButton(this, "helpButton", helpAction, 16, 470, 110, 32);
    MakeActionButton(this, "saveButton", saveAction, 334, 470, 110, 32);
    MakeActionButton(this, "cancelButton", cancelAction, 464, 470, 110, 32);

    connect(fpsIdentifier, &QLineEdit::textChanged, this, [this] { showFpsHint(); });
    EnterMovesToNextBox(this);
    centreName->setFocus();
    CentreOnScreen(this);
}

void TCentreDetailsForm::buildDetailBoxes() {
    PlaceLabel(this, "名稱:", LabelLeft, 20, LabelWidth);
    centreName = PlaceEdit(this, "centreName", BoxLeft, 20, BoxWidth);
    PlaceLabel(this, "地址:", LabelLeft, 56, LabelWidth);
    address = new QPlainTextEdit(this);
    address->setObjectName("address");
    address->setGeometry(BoxLeft, 56, BoxWidth, 52);
    address->setTabChangesFocus(true);
    PlaceLabel(this, "電話:", LabelLeft, 120, LabelWidth);
    telephone = PlaceEdit(this, "telephone", BoxLeft, 120, 200);
    PlaceLabel(this, "電郵:", LabelLeft, 156, LabelWidth);
    email = PlaceEdit(this, "email", BoxLeft, 156, BoxWidth);

    PlaceLabel(this, "標誌:", LabelLeft, 192, LabelWidth);
    logo = new QLabel(this);
    logo->setObjectName("logo");
    logo->setGeometry(BoxLeft, 192, ShownLogo.width(), ShownLogo.height());
    logo->setFrameShape(QFrame::Box);
    logo->setAlignment(Qt::AlignCenter);
    chooseLogoAction = MakeAction(this, "chooseLogoAction", "選擇標誌 F5", Qt::Key_F5,
                                  [this] { chooseLogoActionExecute(); });
    removeLogoAction = MakeAction(this, "removeLogoAction", "移除標誌 F6", Qt::Key_F6,
                                  [this] { removeLogoActionExecute(); });
    MakeActionButton(this, "chooseLogoButton", chooseLogoAction, 310, 192, 130, 30);
    MakeActionButton(this, "removeLogoButton", removeLogoAction, 310, 226, 130, 30);

    PlaceLabel(this, "轉數快識別碼:", LabelLeft, 272, LabelWidth);
    fpsIdentifier = PlaceEdit(this, "fpsIdentifier", BoxLeft, 272, 260);
    fpsIdentifier->setToolTip("轉數快 ID (7 或 9 位數字)、手提電話號碼 (+852-XXXXXXXX) 或電郵地址");
    fpsHint = PlaceCaption(this, QString(), BoxLeft, 298, BoxWidth, 36);
    fpsHint->setObjectName("fpsHint");
    fpsHint->setWordWrap(true);
    PlaceLabel(this, "銀行:", LabelLeft, 340, LabelWidth);
    bank = PlaceEdit(this, "bank", BoxLeft, 340, 260);
}

// Whether an absence and a leave are charged: every student's fees follow
// them, so they stand with the centre's details.
void TCentreDetailsForm::buildChargingBoxes() {
    PlaceLabel(this, "收費規則:", LabelLeft, 384, LabelWidth);
    chargeAbsent = PlaceCheckBox(this, "chargeAbsent", "缺席收費", BoxLeft, 384, 130);
    chargeLeave = PlaceCheckBox(this, "chargeLeave", "請假收費", BoxLeft + 150, 384, 130);
    QLabel* note = PlaceCaption(
        this, "出席一定收費. 缺席及請假收費與否全中心學生適用, 更改後已上的課也按新規則計算結欠.",
        BoxLeft, 410, BoxWidth, 40);
    note->setObjectName("chargingNote");
    note->setWordWrap(true);
}

CentreDetails TCentreDetailsForm::details() const {
    CentreDetails d;
    d.name = centreName->text().trimmed();
    d.address = address->toPlainText().trimmed();
    d.telephone = telephone->text().trimmed();
    d.email = email->text().trimmed();
    d.logoPng = logoPng_;
    // A mobile number is kept in the one form it is paid to.
    const QString fps = fpsIdentifier->text().trimmed();
    d.fpsIdentifier = FpsIdentifierFault(fps).isEmpty() ? FpsIdentifierText(fps) : fps;
    d.bank = bank->text().trimmed();
    return d;
}

void TCentreDetailsForm::showDetails(const CentreDetails& d) {
    centreName->setText(d.name);
    address->setPlainText(d.address);
    telephone->setText(d.telephone);
    email->setText(d.email);
    logoPng_ = d.logoPng;
    fpsIdentifier->setText(d.fpsIdentifier);
    bank->setText(d.bank);
    showLogo();
    showFpsHint();
}

ChargingRules TCentreDetailsForm::charging() const {
    ChargingRules rules;
    rules.chargeAbsent = chargeAbsent->isChecked();
    rules.chargeLeave = chargeLeave->isChecked();
    return rules;
}

void TCentreDetailsForm::showCharging(const ChargingRules& rules) {
    chargeAbsent->setChecked(rules.chargeAbsent);
    chargeLeave->setChecked(rules.chargeLeave);
}

QString TCentreDetailsForm::fault() const {
    const CentreDetails d = details();
    if (d.name.isEmpty())
        return "補習社名稱不能空白.";
    const QString mail = EmailAddressFault(d.email);
    if (!mail.isEmpty())
        return mail;
    const QString fps = FpsIdentifierFault(d.fpsIdentifier);
    if (!fps.isEmpty())
        return fps;
    if (!d.fpsIdentifier.isEmpty() && d.bank.isEmpty())
        return "請輸入轉數快帳戶所屬的銀行.";
    return QString();
}

void TCentreDetailsForm::showLogo() {
    QImage image;
    if (!logoPng_.isEmpty())
        image = QImage::fromData(logoPng_);
    if (image.isNull()) {
        logo->setPixmap(QPixmap());
        logo->setText("(沒有標誌)");
    } else {
        logo->setPixmap(QPixmap::fromImage(
            image.scaled(ShownLogo - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    removeLogoAction->setEnabled(!logoPng_.isEmpty());
}

// Under the box: what the identifier is taken for, or what is wrong with it.
void TCentreDetailsForm::showFpsHint() {
    const QString typed = fpsIdentifier->text();
    const QString fault = FpsIdentifierFault(typed);
    QPalette pal = fpsHint->palette();
    pal.setColor(QPalette::WindowText, fault.isEmpty() ? QColor(Qt::darkGreen) : QColor(Qt::red));
    fpsHint->setPalette(pal);
    const FpsKind kind = FpsKindOf(typed);
    fpsHint->setText(!fault.isEmpty()        ? fault
                     : kind == FpsKind::None ? QString()
                                             : FpsKindName(kind) + ": " + FpsIdentifierText(typed));
}

bool TCentreDetailsForm::takeLogoFile(const QString& file) {
    QImageReader reader(file);
    const QByteArray format = reader.format();
    QImage image;
    if (format == "png" || format == "jpeg" || format == "jpg")
        image = reader.read();
    if (image.isNull()) {
        InfoBox("無法使用 " + QFileInfo(file).fileName() + " 作標誌: 這不是可讀的 PNG 或 JPG 圖片.",
                this);
        return false;
    }
    if (image.width() > LargestLogo.width() || image.height() > LargestLogo.height())
        image = image.scaled(LargestLogo, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    logoPng_ = pngOf(image);
    showLogo();
    return true;
}

void TCentreDetailsForm::chooseLogoActionExecute() {
    const QString file =
        OpenFileName(this, "選擇標誌", QString(), "圖片 (*.png *.jpg *.jpeg *.PNG *.JPG *.JPEG)");
    if (!file.isEmpty())
        takeLogoFile(file);
}

void TCentreDetailsForm::removeLogoActionExecute() {
    logoPng_.clear();
    showLogo();
}

void TCentreDetailsForm::saveActionExecute() {
    const QString why = fault();
    if (!why.isEmpty()) {
        InfoBox(why, this);
        return;
    }
    if (storeChanges(details(), charging()))
        accept();
}

// Only what differs from the records is stored, so that a clerk who saves
// unchanged settings is not asked for the owner, and the trail keeps no
// change that was none. A change of the charging rules names how many
// balances it changes before anything is stored.
bool TCentreDetailsForm::storeChanges(const CentreDetails& d, const ChargingRules& rules) {
    CentreDetails storedDetails;
    ChargingRules storedRules;
    int affected = 0;
    if (!StoreCall(this, [&] {
            storedDetails = SettingsStore().centreDetails();
            FeesStore fees;
            storedRules = fees.chargingRules();
            affected = fees.balancesChangedBy(rules);
        }))
        return false;
    std::optional<CentreDetails> newDetails;
    std::optional<ChargingRules> newRules;
    std::vector<Act> acts;
    if (!(d == storedDetails)) {
        newDetails = d;
        acts.push_back(Act::ChangeCentreDetails);
    }
    if (!sameRules(rules, storedRules)) {
        if (!ConfirmBox(chargingQuestion(storedRules, rules, affected), this))
            return false;
        newRules = rules;
        acts.push_back(Act::ChangeCharging);
    }
    if (acts.empty())
        return true;
    bool saved = false;
    WithOwnerOverride(this, acts, [&] {
        saved = StoreCall(this, [&] { SettingsStore().saveCentreSettings(newDetails, newRules); });
    });
    return saved;
}

void TCentreDetailsForm::cancelActionExecute() {
    reject();
}

bool EditCentreDetails(QWidget* owner) {
    CentreDetails stored;
    ChargingRules rules;
    if (!StoreCall(owner, [&] {
            stored = SettingsStore().centreDetails();
            rules = FeesStore().chargingRules();
        }))
        return false;
    TCentreDetailsForm form(owner);
    form.showDetails(stored);
    form.showCharging(rules);
    return ShowModal(&form) == QDialog::Accepted;
}
