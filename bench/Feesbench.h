// The fees on the large centre: the statements of its last month of
// lessons, every student a page, written to one PDF file, and the
// outstanding list at the end of that month.
#pragma once

class BenchTable;

void MeasureFees(BenchTable& table, int runs, int scale);
