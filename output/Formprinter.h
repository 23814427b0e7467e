// Prints a record window as it looks on screen: every visible control at
// its on-screen position plus the offset, drawn by its kind.
#pragma once

class QWidget;
class TPrintPreviewForm;

void PrintFormControls(TPrintPreviewForm* preview, QWidget* container, int left, int top);
void PrintControl(TPrintPreviewForm* preview, QWidget* control, int left, int top);
