#include "Permissions.h"

#include <QStringList>

namespace {

struct ActRow {
    Act act;
    const char* name;
    bool clerkMay;
};

// The one table of acts: what a clerk may do; an owner may do everything.
const std::vector<ActRow>& table() {
    static const std::vector<ActRow> rows{
        {Act::EditRegister, "新增及修改學生、教師、課程及報讀", true},
        {Act::RecordLessons, "記錄上課及出席", true},
        {Act::TakePayment, "收款及列印收據", true},
        {Act::PrintAndExport, "列印及輸出報表", true},
        {Act::MakeBackup, "備份", true},
        {Act::ImportRegister, "匯入名冊", true},
        {Act::SendMail, "傳送電郵", true},
        {Act::VoidPayment, "作廢收據", false},
        {Act::DeletePayment, "刪除付款", false},
        {Act::DeletePerson, "刪除學生或教師", false},
        {Act::DeleteCourse, "刪除課程", false},
        {Act::RestoreBackup, "還原備份", false},
        {Act::ChangeCharging, "更改收費規則", false},
        {Act::ChangePayRate, "更改教師薪酬率", false},
        {Act::ChangeTeacherPay, "更改教師薪酬", false},
        {Act::ChangeMailSettings, "更改郵件設定", false},
        {Act::ChangeCentreDetails, "更改補習社資料", false},
        {Act::ManageStaff, "管理職員帳戶", false},
        {Act::ReadAudit, "查看及核對紀錄", false},
    };
    return rows;
}

const ActRow& rowOf(Act act) {
    for (const auto& row : table())
        if (row.act == act)
            return row;
    return table().front();
}

} // namespace

const std::vector<Act>& AllActs() {
    static const std::vector<Act> acts = [] {
        std::vector<Act> all;
        for (const auto& row : table())
            all.push_back(row.act);
        return all;
    }();
    return acts;
}

bool KindMay(StaffKind kind, Act act) {
    return kind == StaffKind::Owner || rowOf(act).clerkMay;
}

QString KindName(StaffKind kind) {
    return kind == StaffKind::Owner ? QStringLiteral("東主") : QStringLiteral("職員");
}

QString ActName(Act act) {
    return QString::fromUtf8(rowOf(act).name);
}

QString ActNames(const std::vector<Act>& acts) {
    QStringList names;
    for (Act act : acts)
        names << ActName(act);
    return names.join("、");
}
