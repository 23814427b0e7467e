// What each kind of staff may do. With staff accounts off there is one
// anonymous desk that may do everything, as before accounts existed; with
// them on, the kind of the member logged in decides, and an act a clerk
// may not do needs an owner's name and password on the spot (an override,
// Staffsession.h). The windows ask before they act; the store refuses an
// act that is not allowed all the same.
#pragma once

#include <QString>

#include <vector>

enum class StaffKind : qint8 { Owner = 0, Clerk = 1 };

// The acts the kinds differ on, and the everyday ones listed with them so
// that the table in help shows both.
enum class Act {
    // Everyday work every kind may do.
    EditRegister,   // add and change students, teachers, courses, enrolments
    RecordLessons,  // record lessons and attendance
    TakePayment,    // record a payment and print its receipt
    PrintAndExport, // reports, lists, statements, pay sheets
    MakeBackup,     // back the records up
    ImportRegister, // import students or teachers
    SendMail,       // send mail to students
    // Acts kept to the owner.
    VoidPayment,         // void a receipt
    DeletePayment,       // delete a payment
    DeletePerson,        // delete a student or a teacher
    DeleteCourse,        // delete a course
    RestoreBackup,       // restore an archive over the records
    ChangeCharging,      // the charging rules (absence and leave charged)
    ChangePayRate,       // a teacher's pay basis and rate
    ChangeTeacherPay,    // the teacher pay sheets' figures
    ChangeMailSettings,  // mail server, sender, templates' settings
    ChangeCentreDetails, // the centre's name, address, logo and FPS details
    ManageStaff,         // staff accounts, turning accounts on or off
    ReadAudit,           // the audit trail and its check
};

// Every act, in the order of the table in help.
const std::vector<Act>& AllActs();
// Whether a member of this kind may do the act without an override.
bool KindMay(StaffKind kind, Act act);
// "東主", "職員".
QString KindName(StaffKind kind);
// The act as help and the override window name it, e.g. "作廢收據".
QString ActName(Act act);
// Several acts named together, e.g. "更改補習社資料、更改收費規則".
QString ActNames(const std::vector<Act>& acts);
