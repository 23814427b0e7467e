// Texts measured and compared as code page 950 (Big5) bytes, the way the
// centre's staff expect: a Chinese character counts two bytes, and names
// sort by the Big5 order (stroke count of the first character).
#pragma once

#include <QByteArray>
#include <QString>

// The text in code page 950; characters that have no Big5 form become '?'.
QByteArray ToCp950(const QString& text);
// The length of the text in code page 950 bytes.
int Cp950Length(const QString& text);
// Reads code page 950 bytes; false when they are not valid code page 950.
bool FromCp950(const QByteArray& bytes, QString& text);
// <0, 0, >0 as a compares to b by their code page 950 bytes.
int CompareCp950(const QString& a, const QString& b);
