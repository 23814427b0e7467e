#include "Tteacherform.h"

#include "Helpfiles.h"

#include <QLineEdit>
#include <QPlainTextEdit>

TTeacherForm::TTeacherForm(QWidget* owner) : TPersonForm(owner, "TTeacherForm", "教師表格") {
    AddHelpAction(this, "teacherlist.htm");
    chineseName = addLine("chineseName", "名稱:", 120, 64, 337);
    id = addLine("id", "編號:", 528, 64, 81);
    tel1 = addLine("tel1", "電話一:", 120, 104, 121);
    tel2 = addLine("tel2", "電話二:", 304, 104, 121);
    tel3 = addLine("tel3", "電話三:", 488, 104, 121);
    email = addLine("email", "電郵:", 120, 136, 305);
    fax = addLine("fax", "傳真:", 488, 136, 121);
    address = addMemo("address", "地址:", 120, 176, 617, 81);
    remark = addMemo("remark", "備註:", 120, 264, 617, 225);
    setTabChain({chineseName, tel1, tel2, tel3, email, fax, address, remark});
}

void TTeacherForm::fillForm(const Teacher& teacher) {
    showPersonFields(teacher);
}

bool TTeacherForm::fillRecord(Teacher& teacher) {
    return readPersonFields(teacher);
}
