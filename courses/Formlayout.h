// Small helpers that lay out the record and enrolment windows of courses:
// right-aligned labels, boxes at fixed places, the big underlined heading.
#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

constexpr int BoxHeight = 24;

QLabel* PlaceLabel(QWidget* parent, const QString& text, int left, int top, int width);
QLineEdit* PlaceEdit(QWidget* parent, const QString& name, int left, int top, int width);
// A box that shows a value but takes no typing and no focus.
QLineEdit* PlaceReadOnlyBox(QWidget* parent, const QString& name, int left, int top, int width);
// Lets the user type at most `characters` characters into the box; a value
// the program puts there is shown and read whole, however long.
void LimitTypedLength(QLineEdit* box, int characters);
// The heading across the top of the window: large, bold, underlined.
QLabel* MakeHeading(QWidget* window, const QString& text);
