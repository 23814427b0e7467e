#include "Reportfigures.h"

#include "Feesstore.h"
#include "Reportsums.h"

QStringList ReportFigures(velmoDatabase& db, ReportRange range) {
    QStringList out;
    const ReportStore reports(db);
    const auto figures = [](double hours, double amount) {
        return QString("|%1|%2").arg(hours, 0, 'g', 17).arg(amount, 0, 'g', 17);
    };
    for (const bool byCourse : {true, false}) {
        const LessonSummary s = byCourse ? reports.sumByCourse(range) : reports.sumByTeacher(range);
        for (const auto& row : s.rows) {
            out << row.number + "|" + row.name +
                       QString("|%1|%2").arg(row.lessons).arg(row.people) +
                       figures(row.hours, row.amount);
            const DetailReport detail =
                byCourse ? reports.courseDetail(range, Reference<Course>(row.oid))
                         : reports.teacherDetail(range, Reference<Teacher>(row.oid));
            out << QString("detail|%1|%2").arg(detail.rows.size()).arg(detail.people) +
                       figures(detail.hours, detail.amount);
        }
    }
    for (const auto& row : reports.sumByStudent(range).rows) {
        out << QString("%1|%2|%3").arg(row.id).arg(row.name).arg(row.attendances) +
                   figures(row.hours[0], row.amount) + figures(row.hours[1], row.hours[2]);
        const DetailReport detail = reports.studentDetail(range, Reference<Student>(row.oid));
        out << QString("detail|%1").arg(detail.rows.size()) + figures(detail.hours, detail.amount);
    }
    FeesStore fees(db);
    for (const auto& row : fees.outstanding(range.till, OutstandingOrder::ByNumber))
        out << QString("owes|%1|%2|%3").arg(row.id).arg(row.amount).arg(row.oldestUnpaidMonth);
    for (const auto& st : fees.statements(range.from, range.till))
        out << QString("statement|%1|%2|%3|%4|%5")
                   .arg(st.studentId)
                   .arg(st.previousBalance)
                   .arg(st.charges.size())
                   .arg(st.chargesTotal)
                   .arg(st.balanceDue);
    return out;
}
