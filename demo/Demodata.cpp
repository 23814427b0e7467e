#include "Demodata.h"

#include "Settingsstore.h"
#include "Datetime.h"
#include "Velmodatabase.h"

#include <QDate>
#include <algorithm>
#include <random>

namespace {

const QStringList surnames{"陳", "李", "張", "黃", "何", "林", "王", "梁", "吳", "劉",
                           "蔡", "鄭", "謝", "馬", "曾", "周", "葉", "楊", "羅", "郭"};
const QString givenChars = "子文家明志偉嘉欣詠詩雅婷浩然俊傑思穎曉君建華國強美玲麗珍"
                           "德信永康天佑卓霖宇軒靖琳樂怡凱晴心悅";
const QStringList subjects{"中文", "英文", "數學", "物理", "化學", "生物",
                           "經濟", "歷史", "地理", "會計", "通識", "電腦"};
const QStringList levels{"小五", "小六", "中一", "中二", "中三", "中四", "中五", "中六"};
const QStringList schools{"聖保羅書院", "皇仁書院", "拔萃女書院", "培正中學",
                          "英華書院",   "喇沙書院", "真光女書院", "華仁書院"};

class Generator {
public:
    Generator(velmoDatabase& db, const DemoSize& size) : db_(db), size_(size), random_(20261211) {}

    DemoCounts run() {
        SettingsStore(db_).saveCentreName(size_.centreName);
        addTeachers();
        addStudents();
        db_.commit();
        addCourses();
        db_.commit();
        addLessons();
        db_.commit();
        return counts_;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    QString personName() {
        QString name = surnames[pick(surnames.size())];
        name += givenChars[pick(givenChars.size())];
        if (pick(5) > 0)
            name += givenChars[pick(givenChars.size())];
        return name;
    }

    QString phone() { return QString::number(90000000 + pick(9999999)); }

    void addTeachers() {
        for (int i = 1; i <= size_.teachers; ++i) {
            Teacher t;
            t.id = i;
            t.chineseName = personName() + (pick(2) ? "老師" : "");
            t.tel1 = phone();
            t.email = QString("teacher%1@example.hk").arg(i);
            t.address = "九龍旺角彌敦道" + QString::number(100 + i) + "號";
            teachers_.push_back(db_.insert(t));
            ++counts_.teachers;
        }
    }

    void addStudents() {
        for (int i = 1; i <= size_.students; ++i) {
            Student s;
            s.id = i;
            s.chineseName = personName();
            s.tel1 = phone();
            s.schoolName = schools[pick(schools.size())];
            s.parentName = s.chineseName.left(1) + "先生";
            s.parentTel = phone();
            s.address = "香港島北角英皇道" + QString::number(200 + i) + "號";
            students_.push_back(db_.insert(s));
            ++counts_.students;
            if (i % 5000 == 0)
                db_.commit();
        }
    }

    void addCourses() {
        const QDate first = ToCalendarDateTime(size_.firstDay).date();
        const int spanDays =
            size_.years > 0 ? std::max(1, size_.years * 365 - size_.weeksPerCourse * 7) : 7;
        const int termDays = std::max(size_.weeksPerCourse, size_.termWeeks) * 7;
        for (int i = 0; i < size_.courses; ++i) {
            Course c;
            const QString subject = subjects[i % subjects.size()];
            const QString level = levels[(i / subjects.size()) % levels.size()];
            c.code = QString("%1%2").arg(QChar('A' + (i % 26))).arg(101 + i, 3, 10, QChar('0'));
            c.title = level + subject;
            const QDate start = size_.courses == 1 ? first : first.addDays(pick(spanDays));
            const int hour = 15 + pick(5);
            c.startDate = ToDbDateTime(QDateTime(start, QTime(0, 0)));
            c.startTime = ToDbDateTime(QDateTime(start, QTime(hour, pick(2) * 30)));
            c.completeDate =
                ToDbDateTime(QDateTime(start.addDays(termDays - 1), QTime(23, 59, 59)));
            c.hours = pick(2) ? 1.5f : 2.0f;
            c.hourlyRate = static_cast<float>(120 + 20 * pick(8));
            c.teacher = teachers_[i % teachers_.size()];
            QVector<Reference<Student>> chosen;
            const int count =
                std::min<int>(students_.size(), size_.studentsPerCourse + pick(3) - 1);
            while (chosen.size() < count) {
                auto s = students_[pick(students_.size())];
                if (!chosen.contains(s))
                    chosen.push_back(s);
            }
            // A course's students are kept in ascending order of their
            // numbers, as the enrolment windows keep them; numbers were
            // given in the order of insertion.
            std::sort(chosen.begin(), chosen.end(),
                      [](Reference<Student> a, Reference<Student> b) { return a.oid < b.oid; });
            c.students = chosen;
            courses_.push_back({db_.insert(c), c});
            ++counts_.courses;
        }
    }

    void addLessons() {
        SQLite::Statement attendance =
            db_.query("INSERT INTO Attendance(status, student, classTake) VALUES(?, ?, ?)");
        for (const auto& [ref, course] : courses_) {
            for (int week = 0; week < size_.weeksPerCourse; ++week) {
                ClassTake lesson;
                lesson.transDate = course.startTime + week * 7 * 24 * 3600;
                lesson.course = ref;
                // Now and then a substitute teacher gives the lesson.
                lesson.teacher = pick(20) == 0 ? teachers_[pick(teachers_.size())] : course.teacher;
                lesson.hours = course.hours;
                lesson.hourlyRate = course.hourlyRate;
                const auto lessonRef = db_.insert(lesson);
                ++counts_.lessons;
                for (const auto& student : course.students) {
                    const int r = pick(20);
                    attendance.bind(1, r == 0 ? 1 : (r == 1 ? 2 : 0));
                    attendance.bind(2, static_cast<int64_t>(student.oid));
                    attendance.bind(3, static_cast<int64_t>(lessonRef.oid));
                    attendance.exec();
                    attendance.reset();
                    ++counts_.attendances;
                }
            }
            if (counts_.lessons % 2000 < size_.weeksPerCourse) {
                attendance.reset();
                db_.commit();
                attendance =
                    db_.query("INSERT INTO Attendance(status, student, classTake) VALUES(?, ?, ?)");
            }
        }
    }

    velmoDatabase& db_;
    DemoSize size_;
    std::mt19937 random_;
    DemoCounts counts_;
    std::vector<Reference<Teacher>> teachers_;
    std::vector<Reference<Student>> students_;
    std::vector<std::pair<Reference<Course>, Course>> courses_;
};

dbDateTime localMidnight(int y, int m, int d) {
    return ToDbDateTime(QDateTime(QDate(y, m, d), QTime(0, 0)));
}

} // namespace

DemoSize SmallDemo() {
    DemoSize s;
    s.firstDay = localMidnight(2026, 9, 1);
    return s;
}

DemoSize LargeDemo() {
    DemoSize s;
    s.teachers = 150;
    s.students = 3000;
    s.courses = 600;
    s.studentsPerCourse = 15;
    s.weeksPerCourse = 100;
    s.termWeeks = 100;
    s.years = 5;
    s.firstDay = localMidnight(2022, 1, 3);
    return s;
}

DemoCounts GenerateDemo(velmoDatabase& db, const DemoSize& size) {
    return Generator(db, size).run();
}
