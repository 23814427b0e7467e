// Every figure of every report of a period as lines of text: the course,
// teacher and student summaries, each course's, teacher's and student's
// detail, the outstanding list at the period's end and the statements of
// the period. Two databases holding the same records give the same lines,
// whatever engine each runs on; the tests and the benchmark compare them.
#pragma once

#include "Reportsums.h"

#include <QStringList>

class velmoDatabase;

QStringList ReportFigures(velmoDatabase& db, ReportRange range);
