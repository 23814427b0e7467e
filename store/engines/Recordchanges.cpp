#include "Recordchanges.h"

#include "Engine.h"

#include <map>

namespace {

// A statement that only keeps what is bound to it, so that a record's
// columns can be compared the way they are stored.
class BoundValueKeeper : public EngineStatement {
public:
    explicit BoundValueKeeper(std::vector<QVariant>& values) : values_(values) {}
    void bindNull(int n) override { at(n) = QVariant(); }
    void bind(int n, int64_t value) override { at(n) = QVariant::fromValue<qint64>(value); }
    void bind(int n, double value) override { at(n) = value; }
    void bind(int n, const std::string& value) override { at(n) = QString::fromStdString(value); }
    bool step() override { return false; }
    int exec() override { return 0; }
    void reset() override {}
    int columnCount() override { return 0; }
    void checkColumn(int) override {}
    bool isNull(int) const override { return true; }
    bool isInteger(int) const override { return false; }
    bool isFloat(int) const override { return false; }
    int64_t int64At(int) const override { return 0; }
    int intAt(int) const override { return 0; }
    double doubleAt(int) const override { return 0; }
    const char* textAt(int) const override { return ""; }
    int bytesAt(int) const override { return 0; }

private:
    QVariant& at(int n) {
        if (static_cast<size_t>(n) > values_.size())
            values_.resize(static_cast<size_t>(n));
        return values_[static_cast<size_t>(n) - 1];
    }
    std::vector<QVariant>& values_;
};

} // namespace

std::vector<QVariant> BoundValues(const std::function<void(velmoStatement&)>& bindAll, int count) {
    std::vector<QVariant> values(static_cast<size_t>(count));
    velmoStatement s(std::make_unique<BoundValueKeeper>(values));
    bindAll(s);
    return values;
}

QString ColumnCaption(const std::string& column) {
    static const std::map<std::string, const char*> captions = {
        {"id", "編號"},
        {"chineseName", "姓名"},
        {"tel1", "電話1"},
        {"tel2", "電話2"},
        {"tel3", "電話3"},
        {"fax", "傳真"},
        {"email", "電郵"},
        {"address", "地址"},
        {"remark", "備註"},
        {"schoolName", "學校"},
        {"parentName", "家長姓名"},
        {"parentTel", "家長電話"},
        {"englishName", "英文姓名"},
        {"birthDate", "出生日期"},
        {"enrolDate", "入讀日期"},
        {"grade", "年級"},
        {"reference", "參考編號"},
        {"payBasis", "計薪方式"},
        {"payRate", "薪酬"},
        {"code", "課程編號"},
        {"title", "課程名稱"},
        {"startTime", "上課時間"},
        {"startDate", "開課日期"},
        {"completeDate", "完結日期"},
        {"hours", "時數"},
        {"hourlyRate", "每小時學費"},
        {"teacher", "教師"},
        {"student", "學生"},
        {"payDate", "日期"},
        {"amount", "金額"},
        {"method", "付款方式"},
        {"receiptNo", "收據編號"},
        {"voided", "作廢"},
        {"voidReason", "作廢原因"},
        {"handler", "經手人"},
    };
    const auto found = captions.find(column);
    return found == captions.end() ? QString("其他資料") : QString(found->second);
}

QString ChangedElsewhereRefusal(const QStringList& fields) {
    return "另一部電腦在這表格開啟後已更改了這記錄的 " + fields.join(", ") +
           ", 你的更改沒有儲存.\n"
           "表格仍是你輸入的資料. 請核對後再按儲存, 會以表格的資料為準; "
           "或取消後重新開啟, 看看現在的記錄.";
}
