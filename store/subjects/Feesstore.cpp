#include "Feesstore.h"
#include "Actor.h"
#include "Recordchanges.h"
#include "Staffsession.h"

#include "Clock.h"
#include "Datetime.h"
#include "Lessontable.h"
#include "Reportsums.h"
#include "Settingsstore.h"
#include "Studenthalves.h"
#include "Velmodatabase.h"
#include "Writetransaction.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// ---- arithmetic ---------------------------------------------------------

// The local month of a stored date-time as yyyymm. The month starts are
// worked out once through local time and looked up by halving, so a scan
// of years of attendances needs no time-zone conversion a row.
struct MonthStart {
    dbDateTime stamp;
    int month;
};

const std::vector<MonthStart>& monthStarts() {
    static const std::vector<MonthStart> starts = [] {
        std::vector<MonthStart> out;
        for (int year = 1970; year <= 2200; ++year)
            for (int month = 1; month <= 12; ++month)
                out.push_back({ToDbDateTime(QDateTime(QDate(year, month, 1), QTime(0, 0))),
                               year * 100 + month});
        return out;
    }();
    return starts;
}

int localMonth(dbDateTime stamp) {
    const auto& starts = monthStarts();
    auto it = std::upper_bound(starts.begin(), starts.end(), stamp,
                               [](dbDateTime s, const MonthStart& m) { return s < m.stamp; });
    if (it == starts.begin()) {
        const QDate d = ToCalendarDateTime(stamp).date();
        return d.year() * 100 + d.month();
    }
    return std::prev(it)->month;
}

// The charges of a group of attendances of the same fee and hours: each
// attendance's charge is rounded to cents once, as on a statement line,
// so the database counts them and the program multiplies.
qint64 groupCharge(velmoStatement& s, int rate, int hours, int count) {
    return ChargeCents(static_cast<float>(s.getColumn(rate).getDouble()),
                       static_cast<float>(s.getColumn(hours).getDouble())) *
           s.getColumn(count).getInt64();
}

// ---- the charged attendances -------------------------------------------

const char* const ChargeRulesSetting[] = {"chargeAbsent", "chargeLeave"};

// The condition that an attendance `a` is charged; its two parameters are
// the rules' switches for absent and on leave, numbered first and second.
const std::string Charged =
    "(a.status = 0 OR (a.status = 1 AND ?1 = 1) OR (a.status = 2 AND ?2 = 1))";

QVariantList ruleParams(const ChargingRules& rules) {
    return {rules.chargeAbsent ? 1 : 0, rules.chargeLeave ? 1 : 0};
}

// With a student, only that student's rows; without (null), everyone's.
std::string studentCondition(const std::string& column, Reference<Student> student, int param) {
    return student ? " AND " + column + " = ?" + std::to_string(param) : std::string();
}

QVariantList withStudent(QVariantList params, Reference<Student> student) {
    if (student)
        params << student.oid;
    return params;
}

using Totals = QHash<qint64, qint64>;

// The charges per student of the lessons up to `till`.
Totals chargeTotals(velmoDatabase& db, const ChargingRules& rules, dbDateTime till,
                    Reference<Student> student) {
    Totals out;
    velmoStatement s =
        db.query("SELECT a.student, l.hourlyRate, l.hours, COUNT(*) FROM Attendance AS a "
                 "JOIN ClassTake AS l ON l.oid = a.classTake WHERE l.transDate <= ?3 AND " +
                     Charged + studentCondition("a.student", student, 4) +
                     " GROUP BY a.student, l.hourlyRate, l.hours",
                 withStudent(ruleParams(rules) << till, student));
    while (s.executeStep())
        out[s.getColumn(0).getInt64()] += groupCharge(s, 1, 2, 3);
    return out;
}

// The payments per student up to `till`, voided ones left out.
Totals paymentTotals(velmoDatabase& db, dbDateTime till, Reference<Student> student) {
    Totals out;
    velmoStatement s =
        db.query("SELECT student, SUM(amount) FROM Payment WHERE voided = 0 AND payDate <= ?1" +
                     studentCondition("student", student, 2) + " GROUP BY student",
                 withStudent({till}, student));
    while (s.executeStep())
        out.insert(s.getColumn(0).getInt64(), s.getColumn(1).getInt64());
    return out;
}

Totals balancesAt(velmoDatabase& db, const ChargingRules& rules, dbDateTime at,
                  Reference<Student> student) {
    Totals out = chargeTotals(db, rules, at, student);
    const Totals paid = paymentTotals(db, at, student);
    for (auto it = paid.begin(); it != paid.end(); ++it)
        out[it.key()] -= it.value();
    return out;
}

QString courseText(velmoStatement& s, int code, int title) {
    if (s.getColumn(code).isNull())
        return QString();
    return columnText(s, code) + " " + columnText(s, title);
}

// The charged attendances of from..till per student, in date order.
QHash<qint64, QVector<ChargeLine>> chargeLines(velmoDatabase& db, const ChargingRules& rules,
                                               dbDateTime from, dbDateTime till,
                                               Reference<Student> student) {
    QHash<qint64, QVector<ChargeLine>> out;
    velmoStatement s = db.query(
        "SELECT a.student, l.oid, l.transDate, c.code, c.title, a.status, l.hours, "
        "l.hourlyRate FROM Attendance AS a JOIN ClassTake AS l ON l.oid = a.classTake "
        "LEFT JOIN Course AS c ON c.oid = l.course WHERE l.transDate BETWEEN ?3 AND ?4 AND " +
            Charged + studentCondition("a.student", student, 5) +
            " ORDER BY a.student, l.transDate, l.oid",
        withStudent(ruleParams(rules) << from << till, student));
    while (s.executeStep()) {
        ChargeLine line;
        line.lesson = Reference<ClassTake>(s.getColumn(1).getInt64());
        line.transDate = s.getColumn(2).getInt64();
        line.course = courseText(s, 3, 4);
        line.status = static_cast<qint8>(s.getColumn(5).getInt());
        line.hours = static_cast<float>(s.getColumn(6).getDouble());
        line.hourlyRate = static_cast<float>(s.getColumn(7).getDouble());
        line.amount = ChargeCents(line.hourlyRate, line.hours);
        out[s.getColumn(0).getInt64()].push_back(line);
    }
    return out;
}

const std::string PaymentColumns =
    "oid, student, payDate, amount, method, receiptNo, remark, voided, voidReason, handler, "
    "reference";

PaymentRow readPayment(velmoStatement& s) {
    PaymentRow row;
    row.ref = Reference<Payment>(s.getColumn(0).getInt64());
    Payment& p = row.record;
    p.student = Reference<Student>(s.getColumn(1).getInt64());
    p.payDate = s.getColumn(2).getInt64();
    p.amount = s.getColumn(3).getInt64();
    p.method = columnText(s, 4);
    p.receiptNo = s.getColumn(5).getInt64();
    p.remark = columnText(s, 6);
    p.voided = s.getColumn(7).getInt() != 0;
    p.voidReason = columnText(s, 8);
    p.handler = columnText(s, 9);
    p.reference = columnText(s, 10);
    return row;
}

// The payments of from..till per student, voided ones left out.
QHash<qint64, QVector<PaymentRow>> paymentLines(velmoDatabase& db, dbDateTime from, dbDateTime till,
                                                Reference<Student> student) {
    QHash<qint64, QVector<PaymentRow>> out;
    velmoStatement s = db.query("SELECT " + PaymentColumns +
                                    " FROM Payment WHERE voided = 0 AND payDate BETWEEN ?1 AND ?2" +
                                    studentCondition("student", student, 3) +
                                    " ORDER BY student, payDate, receiptNo",
                                withStudent({from, till}, student));
    while (s.executeStep()) {
        PaymentRow row = readPayment(s);
        out[row.record.student.oid].push_back(row);
    }
    return out;
}

void addUp(FeeStatement& st) {
    for (const ChargeLine& c : st.charges)
        st.chargesTotal += c.amount;
    for (const PaymentRow& p : st.payments)
        st.paymentsTotal += p.record.amount;
    st.balanceDue = st.previousBalance + st.chargesTotal - st.paymentsTotal;
}

// Number and name of the students, by object identifier.
struct StudentName {
    qint32 id = 0;
    QString name;
    QString telephones;
    QString parent;
};

// The telephones that are filled in, one after the other.
QString JoinedTelephones(const QStringList& telephones) {
    QStringList filled;
    for (const QString& t : telephones)
        if (!t.trimmed().isEmpty())
            filled << t.trimmed();
    return filled.join(" / ");
}

QHash<qint64, StudentName> studentNames(velmoDatabase& db) {
    QHash<qint64, StudentName> out;
    velmoStatement s = db.query(
        "SELECT oid, id, chineseName, tel1, tel2, tel3, parentName, parentTel FROM Student");
    while (s.executeStep())
        out.insert(s.getColumn(0).getInt64(),
                   {s.getColumn(1).getInt(), columnText(s, 2),
                    JoinedTelephones({columnText(s, 3), columnText(s, 4), columnText(s, 5)}),
                    (columnText(s, 6).trimmed() + " " + columnText(s, 7).trimmed()).trimmed()});
    return out;
}

// What one attendance of a lesson is charged, and the lesson's month.
struct LessonCharge {
    int month = 0;
    qint64 cents = 0;

    bool operator<(const LessonCharge& o) const {
        return month != o.month ? month < o.month : cents < o.cents;
    }
};

// Every lesson up to `at` with its charge and month, worked out once a
// lesson rather than once an attendance.
LessonTable<LessonCharge> lessonCharges(velmoDatabase& db, dbDateTime at) {
    LessonTable<LessonCharge> out;
    velmoStatement s = db.query("SELECT oid, transDate, hourlyRate, hours FROM ClassTake "
                                "WHERE transDate <= ? ORDER BY oid",
                                {at});
    while (s.executeStep())
        out.add(s.getColumn(0).getInt64(),
                {localMonth(s.getColumn(1).getInt64()),
                 ChargeCents(static_cast<float>(s.getColumn(2).getDouble()),
                             static_cast<float>(s.getColumn(3).getDouble()))});
    return out;
}

// A student's charges month by month, in the order of the months.
using MonthCharges = std::vector<std::pair<int, qint64>>;

// Adds a charge to its month. A student's attendances come in the order
// their lessons were recorded, which is mostly the order of the months.
void addToMonth(MonthCharges& months, int month, qint64 cents) {
    if (months.empty() || months.back().first < month) {
        months.emplace_back(month, cents);
        return;
    }
    auto at = std::lower_bound(months.begin(), months.end(), month,
                               [](const auto& m, int value) { return m.first < value; });
    if (at != months.end() && at->first == month)
        at->second += cents;
    else
        months.emplace(at, month, cents);
}

// The charged attendances of the students ?3 to ?4 in student order,
// straight from the index of a student's attendances.
const std::string ChargedAttendancesSql = "SELECT a.student, a.classTake FROM Attendance AS a "
                                          "WHERE " +
                                          Charged +
                                          " AND a.student BETWEEN ?3 AND ?4 ORDER BY a.student";

// What each student of from to till owes, with the oldest month the
// payments leave unpaid: each attendance is charged its lesson's charge in
// its lesson's month, and the payments cover the months in order.
QVector<OutstandingRow> owingStudents(velmoStatement& s, const ChargingRules& rules, qint64 from,
                                      qint64 till, const LessonTable<LessonCharge>& lessons,
                                      const Totals& paid, const QHash<qint64, StudentName>& names) {
    BindParams(s, ruleParams(rules) << from << till);
    QVector<OutstandingRow> out;
    qint64 current = 0;
    MonthCharges months;
    const auto finish = [&] {
        if (current == 0)
            return;
        const qint64 cover = paid.value(current);
        OutstandingRow row;
        row.student = Reference<Student>(current);
        row.id = names.value(current).id;
        row.name = names.value(current).name;
        row.telephones = names.value(current).telephones;
        row.parent = names.value(current).parent;
        for (const auto& [month, cents] : months) {
            row.amount += cents;
            if (row.oldestUnpaidMonth == 0 && row.amount > cover)
                row.oldestUnpaidMonth = month;
        }
        row.amount -= cover;
        if (row.amount > 0)
            out.push_back(row);
    };
    while (s.executeStep()) {
        const qint64 student = s.getColumn(0).getInt64();
        if (student != current) {
            finish();
            current = student;
            months.clear();
        }
        if (const LessonCharge* lesson = lessons.find(s.getColumn(1).getInt64()))
            addToMonth(months, lesson->month, lesson->cents);
    }
    finish();
    return out;
}

// What every student owes at the moment `at`, read as the outstanding list
// reads it: the lessons up to `at` once into a table, then the charged
// attendances in student order from their index, two halves at once. A
// join of every attendance with its lesson would jump about a file far
// larger than the memory's cache once the centre is large.
Totals everyonesBalance(velmoDatabase& db, const ChargingRules& rules, dbDateTime at) {
    StudentHalves halves(db);
    const LessonTable<LessonCharge> lessons = lessonCharges(db, at);
    const auto readHalf = [&](velmoStatement& s, qint64 from, qint64 till) {
        BindParams(s, ruleParams(rules) << from << till);
        Totals out;
        while (s.executeStep())
            if (const LessonCharge* lesson = lessons.find(s.getColumn(1).getInt64()))
                out[s.getColumn(0).getInt64()] += lesson->cents;
        return out;
    };
    Totals out;
    for (const Totals& part : halves.read<Totals>(ChargedAttendancesSql, readHalf))
        for (auto it = part.begin(); it != part.end(); ++it)
            out[it.key()] += it.value();
    const Totals paid = paymentTotals(db, at, Reference<Student>());
    for (auto it = paid.begin(); it != paid.end(); ++it)
        out[it.key()] -= it.value();
    return out;
}

QVector<FeeStatement> buildStatements(velmoDatabase& db, const ChargingRules& rules,
                                      dbDateTime from, dbDateTime till,
                                      Reference<Student> student) {
    // One student's balance comes from that student's index alone.
    const Totals before =
        student ? balancesAt(db, rules, from - 1, student) : everyonesBalance(db, rules, from - 1);
    auto charges = chargeLines(db, rules, from, till, student);
    auto paid = paymentLines(db, from, till, student);
    QSet<qint64> students;
    for (auto it = before.begin(); it != before.end(); ++it)
        students.insert(it.key());
    for (auto it = charges.begin(); it != charges.end(); ++it)
        students.insert(it.key());
    for (auto it = paid.begin(); it != paid.end(); ++it)
        students.insert(it.key());
    if (student)
        students = {student.oid};
    const QHash<qint64, StudentName> names = studentNames(db);
    QVector<FeeStatement> out;
    for (qint64 oid : students) {
        FeeStatement st;
        st.student = Reference<Student>(oid);
        st.studentId = names.value(oid).id;
        st.studentName = names.value(oid).name;
        st.from = from;
        st.till = till;
        st.previousBalance = before.value(oid);
        st.charges = charges.value(oid);
        st.payments = paid.value(oid);
        addUp(st);
        if (student || !st.charges.isEmpty() || st.previousBalance != 0 || st.balanceDue != 0)
            out.push_back(st);
    }
    std::sort(out.begin(), out.end(), [](const FeeStatement& a, const FeeStatement& b) {
        return std::pair(a.studentId, a.student.oid) < std::pair(b.studentId, b.student.oid);
    });
    return out;
}

} // namespace

QVector<StatementLine> StatementLines(const FeeStatement& st) {
    QVector<StatementLine> out;
    out.reserve(st.charges.size() + st.payments.size());
    for (int i = 0; i < st.charges.size(); ++i)
        out.push_back({st.charges[i].transDate, StatementLine::Charge, i, 0});
    for (int i = 0; i < st.payments.size(); ++i)
        out.push_back({st.payments[i].record.payDate, StatementLine::Payment, i, 0});
    // Each list is in date order already; a lesson and a payment of the
    // same moment keep the lesson first.
    std::stable_sort(out.begin(), out.end(), [](const StatementLine& a, const StatementLine& b) {
        return a.date != b.date ? a.date < b.date : a.kind < b.kind;
    });
    qint64 balance = st.previousBalance;
    for (StatementLine& line : out) {
        balance += line.kind == StatementLine::Charge ? st.charges[line.index].amount
                                                      : -st.payments[line.index].record.amount;
        line.balance = balance;
    }
    return out;
}

// ---- the store ----------------------------------------------------------

FeesStore::FeesStore(velmoDatabase& db) : db_(db) {}

namespace {

FeeStudent readStudent(velmoDatabase& db, const std::string& condition, const QVariant& key) {
    FeeStudent out;
    velmoStatement s =
        db.query("SELECT oid, id, chineseName FROM Student WHERE " + condition, {key});
    if (s.executeStep()) {
        out.ref = Reference<Student>(s.getColumn(0).getInt64());
        out.id = s.getColumn(1).getInt();
        out.name = columnText(s, 2);
    }
    return out;
}

} // namespace

QString FeesStore::centreName() {
    return Read(db_, [&] { return CentreName(db_); });
}

FeeStudent FeesStore::student(Reference<Student> ref) {
    return Read(db_, [&] { return readStudent(db_, "oid = ?", ref.oid); });
}

FeeStudent FeesStore::studentByNumber(qint32 id) {
    return Read(db_, [&] { return readStudent(db_, "id = ? ORDER BY oid LIMIT 1", id); });
}

ChargingRules FeesStore::chargingRules() {
    return Read(db_, [&] {
        ChargingRules rules;
        bool* switches[] = {&rules.chargeAbsent, &rules.chargeLeave};
        for (int i = 0; i < 2; ++i) {
            const QVariant v = db_.scalar("SELECT value FROM Setting WHERE name = ?",
                                          {QString(ChargeRulesSetting[i])});
            if (v.isValid() && !v.isNull())
                *switches[i] = v.toString() == "1";
        }
        return rules;
    });
}

void FeesStore::setChargingRules(const ChargingRules& rules) {
    StaffSession::Require(Act::ChangeCharging);
    Write(db_, [&] {
        const bool switches[] = {rules.chargeAbsent, rules.chargeLeave};
        for (int i = 0; i < 2; ++i)
            db_.execute("INSERT INTO Setting(name, value) VALUES(?, ?) "
                        "ON CONFLICT(name) DO UPDATE SET value = excluded.value",
                        {QString(ChargeRulesSetting[i]), switches[i] ? "1" : "0"});
    });
}

int FeesStore::balancesChangedBy(const ChargingRules& rules) {
    const ChargingRules stored = chargingRules();
    QVariantList statuses;
    for (const qint8 status : {qint8(Absent), qint8(OnLeave)})
        if (stored.charges(status) != rules.charges(status))
            statuses << int(status);
    if (statuses.isEmpty())
        return 0;
    // Both statuses stand in the statement; one that does not change is
    // given as -1, which no attendance has.
    while (statuses.size() < 2)
        statuses << -1;
    return Read(db_, [&] {
        return db_
            .scalar("SELECT COUNT(DISTINCT a.student) FROM Attendance AS a JOIN ClassTake AS l "
                    "ON l.oid = a.classTake WHERE a.status IN (?, ?) AND l.hours * "
                    "l.hourlyRate > 0",
                    statuses)
            .toInt();
    });
}

qint64 FeesStore::balance(Reference<Student> student, dbDateTime at) {
    const ChargingRules rules = chargingRules();
    return Read(db_, [&] { return balancesAt(db_, rules, at, student).value(student.oid); });
}

FeeStatement FeesStore::statement(Reference<Student> student, dbDateTime from, dbDateTime till) {
    const ChargingRules rules = chargingRules();
    return Read(db_, [&] {
        if (!student)
            return FeeStatement{};
        return buildStatements(db_, rules, from, till, student).value(0);
    });
}

QVector<FeeStatement> FeesStore::statements(dbDateTime from, dbDateTime till) {
    const ChargingRules rules = chargingRules();
    return Read(db_, [&] { return buildStatements(db_, rules, from, till, Reference<Student>()); });
}

namespace {

QVector<PaymentRow> paymentsOf(velmoDatabase& db, Reference<Student> student) {
    QVector<PaymentRow> out;
    velmoStatement s = db.query("SELECT " + PaymentColumns +
                                    " FROM Payment WHERE student = ? ORDER BY payDate, receiptNo",
                                {student.oid});
    while (s.executeStep())
        out.push_back(readPayment(s));
    return out;
}

QString receiptText(const Payment& p) {
    return "收據 " + QString::number(p.receiptNo).rightJustified(6, '0');
}

// What became of a student's payments between two readings, one line a
// receipt ("收據 000012 HK$500.00 (2026/10/05) 新記錄", "收據 000010 已作廢").
QStringList paymentChanges(const QVector<PaymentRow>& before, const QVector<PaymentRow>& after) {
    QHash<qint64, Payment> was;
    for (const PaymentRow& p : before)
        was.insert(p.ref.oid, p.record);
    QStringList lines;
    for (const PaymentRow& p : after) {
        const auto found = was.constFind(p.ref.oid);
        if (found == was.constEnd()) {
            lines << receiptText(p.record) + " " + HkDollarText(p.record.amount) + " (" +
                         ShortDateText(ToCalendarDateTime(p.record.payDate).date()) + ") 新記錄" +
                         (p.record.voided ? ", 已作廢" : "");
            continue;
        }
        if (p.record.voided && !found->voided)
            lines << receiptText(p.record) + " 已作廢 (原因: " + p.record.voidReason + ")";
        else if (const QStringList fields = ChangedFields(*found, p.record); !fields.isEmpty())
            lines << receiptText(p.record) + " 的 " + fields.join(", ") + " 已更改";
        was.remove(p.ref.oid);
    }
    for (const Payment& gone : was)
        lines << receiptText(gone) + " 已不存在";
    return lines;
}

} // namespace

QVector<PaymentRow> FeesStore::payments(Reference<Student> student) {
    return Read(db_, [&] { return paymentsOf(db_, student); });
}

std::optional<Payment> FeesStore::payment(Reference<Payment> ref) {
    return Read(db_, [&] { return db_.get(ref); });
}

RecordedPayment FeesStore::recordPayment(const PaymentEntry& entry,
                                         const std::optional<QVector<PaymentRow>>& seen) {
    RecordedPayment result;
    qint64 cents = 0;
    if (!entry.student)
        result.refusal = FeesText::NoStudent;
    else if (!ParseCents(entry.amountText, cents))
        result.refusal = FeesText::AmountNotNumber;
    else if (cents <= 0)
        result.refusal = FeesText::AmountNotPositive;
    else if (entry.payDate == NeverSet || entry.payDate < 0)
        result.refusal = FeesText::NoDate;
    else if (!PaymentMethods().contains(entry.method))
        result.refusal = FeesText::NoMethod;
    if (!result.refusal.isEmpty())
        return result;
    Write(db_, [&] {
        // Held, so that another desk taking a payment of the same student
        // now waits and then sees this one.
        db_.lockRecord("Student", entry.student.oid);
        const std::optional<Student> student = db_.get(entry.student);
        if (!student) {
            result.refusal = seen ? FeesText::StudentGone : FeesText::NoStudent;
            return;
        }
        if (seen) {
            QVector<PaymentRow> now = paymentsOf(db_, entry.student);
            const QStringList changes = paymentChanges(*seen, now);
            if (!changes.isEmpty()) {
                result.refusal = QString("另一部電腦在這表格開啟後已更改了 %1 %2 的付款:\n")
                                     .arg(student->id)
                                     .arg(student->chineseName) +
                                 changes.join("\n") +
                                 "\n你的付款沒有儲存.\n"
                                 "表格仍是你輸入的資料. 請核對學費視窗的付款, 再按儲存會記錄"
                                 "這付款; 不用再收便按取消.";
                result.current = std::move(now);
                return;
            }
        }
        Payment p;
        p.student = entry.student;
        p.payDate = entry.payDate;
        p.amount = cents;
        p.method = entry.method;
        p.remark = entry.remark;
        p.reference = entry.reference;
        p.handler = CurrentActor().name;
        // Numbers are given out in turn (the write lock of a file, the
        // server's lock of the subject for desks on a server), and the
        // column is UNIQUE: a number is never handed out twice, and since
        // payments are never deleted, never used again.
        db_.holdSubject("receipt numbers");
        p.receiptNo =
            db_.scalar("SELECT COALESCE(MAX(receiptNo), 0) + 1 FROM Payment").toLongLong();
        result.ref = db_.insert(p);
        result.receiptNo = p.receiptNo;
    });
    return result;
}

QString FeesStore::voidPayment(Reference<Payment> ref, const QString& reason,
                               const std::optional<Payment>& seen) {
    StaffSession::Require(Act::VoidPayment);
    if (reason.trimmed().isEmpty())
        return FeesText::NoVoidReason;
    return Write(db_, [&]() -> QString {
        // Held, so that a second desk voiding it now waits and is told.
        db_.lockRecord("Payment", ref.oid);
        std::optional<Payment> p = db_.get(ref);
        if (!p)
            return FeesText::NoPayment;
        if (seen && p->voided && !seen->voided)
            return "另一部電腦已作廢" + receiptText(*p) + " (原因: " + p->voidReason +
                   "), 你的作廢沒有儲存.";
        if (p->voided)
            return FeesText::AlreadyVoided;
        if (seen) {
            const QStringList changed = ChangedFields(*seen, *p);
            if (!changed.isEmpty())
                return "另一部電腦已更改了" + receiptText(*p) + " 的 " + changed.join(", ") +
                       ", 你的作廢沒有儲存. 請核對後再作廢.";
        }
        db_.execute("UPDATE Payment SET voided = 1, voidReason = ? WHERE oid = ?",
                    {reason.trimmed(), ref.oid});
        return QString();
    });
}

bool FeesStore::hasPayments(Reference<Student> student) {
    return Read(db_, [&] {
        return db_.scalar("SELECT 1 FROM Payment WHERE student = ? LIMIT 1", {student.oid})
            .isValid();
    });
}

namespace {

// The months from the month of from to the month of till, each empty.
QVector<MonthMoney> emptyMonths(dbDateTime from, dbDateTime till) {
    QVector<MonthMoney> out;
    if (till < from)
        return out;
    const QDate first = ToCalendarDateTime(from).date();
    const QDate last = ToCalendarDateTime(till).date();
    for (QDate d(first.year(), first.month(), 1); d <= last; d = d.addMonths(1)) {
        MonthMoney m;
        m.month = d.year() * 100 + d.month();
        out.push_back(m);
    }
    return out;
}

MonthMoney* monthNumbered(QVector<MonthMoney>& months, int month) {
    auto it = std::lower_bound(months.begin(), months.end(), month,
                               [](const MonthMoney& m, int value) { return m.month < value; });
    return it != months.end() && it->month == month ? &*it : nullptr;
}

MonthMoney* monthOf(QVector<MonthMoney>& months, dbDateTime stamp) {
    return monthNumbered(months, localMonth(stamp));
}

// The charges of every charged attendance of the lessons up to `till`, per
// local month of the lesson: the outstanding list's reading (each
// attendance charged its lesson's charge, students read in two halves),
// added by month rather than by student.
using MonthTotals = std::map<int, qint64>;

MonthTotals chargesByMonth(velmoDatabase& db, const ChargingRules& rules, dbDateTime till) {
    StudentHalves halves(db);
    const LessonTable<LessonCharge> lessons = lessonCharges(db, till);
    const auto readHalf = [&](velmoStatement& s, qint64 from, qint64 to) {
        BindParams(s, ruleParams(rules) << from << to);
        MonthTotals out;
        while (s.executeStep())
            if (const LessonCharge* lesson = lessons.find(s.getColumn(1).getInt64()))
                out[lesson->month] += lesson->cents;
        return out;
    };
    MonthTotals all;
    for (const MonthTotals& part : halves.read<MonthTotals>(ChargedAttendancesSql, readHalf))
        for (const auto& [month, cents] : part)
            all[month] += cents;
    return all;
}

void addMonthPayments(velmoDatabase& db, dbDateTime from, dbDateTime till,
                      QVector<MonthMoney>& months) {
    velmoStatement s = db.query(
        "SELECT payDate, amount FROM Payment WHERE voided = 0 AND payDate BETWEEN ?1 AND ?2",
        {from, till});
    while (s.executeStep())
        if (MonthMoney* m = monthOf(months, s.getColumn(0).getInt64()))
            m->received += s.getColumn(1).getInt64();
}

} // namespace

QVector<MonthMoney> FeesStore::monthlyMoney(dbDateTime from, dbDateTime till) {
    const ChargingRules rules = chargingRules();
    return Read(db_, [&] {
        QVector<MonthMoney> months = emptyMonths(from, till);
        if (months.isEmpty())
            return months;
        // The period runs from the first moment of its first month to
        // the last of its last, as the statements of those months do.
        const QDate first = ToCalendarDateTime(from).date();
        const QDate last = ToCalendarDateTime(till).date();
        const dbDateTime start =
            ToDbDateTime(QDateTime(QDate(first.year(), first.month(), 1), QTime(0, 0)));
        const dbDateTime end = ToDbDateTime(
            QDateTime(QDate(last.year(), last.month(), last.daysInMonth()), QTime(23, 59, 59)));
        // What was owed before the period: the charges of the months
        // before it less the payments up to its start.
        qint64 owed = 0;
        for (const auto& [month, cents] : chargesByMonth(db_, rules, end)) {
            if (month < months.first().month)
                owed += cents;
            else if (MonthMoney* m = monthNumbered(months, month))
                m->charged += cents;
        }
        const Totals paidBefore = paymentTotals(db_, start - 1, Reference<Student>());
        for (auto it = paidBefore.begin(); it != paidBefore.end(); ++it)
            owed -= it.value();
        addMonthPayments(db_, start, end, months);
        for (MonthMoney& m : months) {
            owed += m.charged - m.received;
            m.outstanding = owed;
        }
        return months;
    });
}

QVector<OutstandingRow> FeesStore::outstanding(dbDateTime at, OutstandingOrder order) {
    const ChargingRules rules = chargingRules();
    return Read(db_, [&] {
        StudentHalves halves(db_);
        const Totals paid = paymentTotals(db_, at, Reference<Student>());
        const LessonTable<LessonCharge> lessons = lessonCharges(db_, at);
        const QHash<qint64, StudentName> names = studentNames(db_);
        const auto readHalf = [&](velmoStatement& s, qint64 from, qint64 till) {
            return owingStudents(s, rules, from, till, lessons, paid, names);
        };
        QVector<OutstandingRow> out;
        for (const auto& part :
             halves.read<QVector<OutstandingRow>>(ChargedAttendancesSql, readHalf))
            out += part;
        std::sort(out.begin(), out.end(),
                  [order](const OutstandingRow& a, const OutstandingRow& b) {
                      if (order == OutstandingOrder::ByAmount && a.amount != b.amount)
                          return a.amount > b.amount;
                      return std::pair(a.id, a.student.oid) < std::pair(b.id, b.student.oid);
                  });
        return out;
    });
}

namespace {

QVector<PaySheet> buildPaySheets(velmoDatabase& db, const ChargingRules& rules, dbDateTime from,
                                 dbDateTime till, Reference<Teacher> teacher) {
    // Every lesson of the period with the count of its charged
    // attendances, grouped by the teacher who gave it.
    const std::string only = teacher ? " AND l.teacher = ?5" : "";
    QVariantList params = ruleParams(rules) << from << till;
    if (teacher)
        params << teacher.oid;
    velmoStatement s = db.query(
        "SELECT l.teacher, t.id, t.chineseName, t.payBasis, t.payRate, l.oid, l.transDate, "
        "c.code, c.title, l.hours, l.hourlyRate, (SELECT COUNT(*) FROM Attendance AS a WHERE "
        "a.classTake = l.oid AND " +
            Charged +
            ") FROM ClassTake AS l JOIN Teacher AS t ON t.oid = l.teacher LEFT JOIN Course AS "
            "c ON c.oid = l.course WHERE l.transDate BETWEEN ?3 AND ?4" +
            only + " ORDER BY t.id, l.teacher, l.transDate, l.oid",
        params);
    QVector<PaySheet> out;
    while (s.executeStep()) {
        const qint64 oid = s.getColumn(0).getInt64();
        if (out.isEmpty() || out.last().teacher.oid != oid) {
            PaySheet sheet;
            sheet.teacher = Reference<Teacher>(oid);
            sheet.teacherId = s.getColumn(1).getInt();
            sheet.teacherName = columnText(s, 2);
            sheet.payBasis = static_cast<qint8>(s.getColumn(3).getInt());
            sheet.payRate = s.getColumn(4).getInt64();
            out.push_back(sheet);
        }
        PaySheet& sheet = out.last();
        PayLine line;
        line.lesson = Reference<ClassTake>(s.getColumn(5).getInt64());
        line.transDate = s.getColumn(6).getInt64();
        line.course = courseText(s, 7, 8);
        line.hours = static_cast<float>(s.getColumn(9).getDouble());
        line.charged = s.getColumn(11).getInt();
        // Every charged attendance of a lesson is charged the same.
        line.fees =
            line.charged * ChargeCents(static_cast<float>(s.getColumn(10).getDouble()), line.hours);
        line.pay = LessonPay(sheet.payBasis, sheet.payRate, line.hours, line.fees);
        sheet.hours += line.hours;
        sheet.fees += line.fees;
        sheet.pay += line.pay;
        sheet.lines.push_back(line);
    }
    return out;
}

} // namespace

PaySheet FeesStore::paySheet(Reference<Teacher> teacher, dbDateTime from, dbDateTime till) {
    const ChargingRules rules = chargingRules();
    return Read(db_, [&] {
        PaySheet sheet;
        if (teacher)
            sheet = buildPaySheets(db_, rules, from, till, teacher).value(0);
        if (!sheet.teacher) {
            // No lesson in the period: the sheet still names the teacher.
            const std::optional<Teacher> t = db_.get(teacher);
            sheet.teacher = teacher;
            if (t) {
                sheet.teacherId = t->id;
                sheet.teacherName = t->chineseName;
                sheet.payBasis = t->payBasis;
                sheet.payRate = t->payRate;
            }
        }
        return sheet;
    });
}

QVector<PaySheet> FeesStore::paySheets(dbDateTime from, dbDateTime till) {
    const ChargingRules rules = chargingRules();
    return Read(db_, [&] { return buildPaySheets(db_, rules, from, till, Reference<Teacher>()); });
}
