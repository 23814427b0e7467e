// Number boxes of the registers: every letter typed into them becomes a
// capital as it is typed.
#pragma once

class QLineEdit;

void ForceUpperCase(QLineEdit* edit);
