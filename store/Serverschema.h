// The records' tables on a centre's server: the same tables, columns and
// references as in a database file, in the server's types, plus the rules
// that several desks working at once could otherwise break (a student's,
// a teacher's and a course's number each taken once, a student once on a
// lesson's list). The schema number
// is kept in a table of its own; every upgrade runs once, by the first
// desk that starts, while the others wait on the server's lock.
#pragma once

#include <string>
#include <vector>

class ServerConnection;

namespace ServerSchema {

// The statements that make an empty server schema the current version.
std::vector<std::string> creation();

// Brings the server's schema to the current version (Schema::Version), or
// refuses one of a later version with a velmoError.
void apply(ServerConnection& server);

// The trigger that keeps each lesson's count of attendance records on a
// server (a file keeps it with triggers of its own, Schema::triggers()).
inline constexpr const char* CountingTrigger = "Attendance_counted";

// A file table's definition in the server's types.
std::string serverDefinition(const std::string& createSql);

} // namespace ServerSchema
