// Placeholder bodies until the output library is complete.
#include "Formprinter.h"
#include "Gridexport.h"
#include "Tprintpreviewform.h"

void PageSurface::textOut(int, int, const QString&) {}

TPrintPreviewForm::TPrintPreviewForm(QWidget* owner) : QDialog(owner) {}
void TPrintPreviewForm::PrintTitles(const QString&, const QString&, const QString&) {}
void TPrintPreviewForm::PrintGrid(int, int, StringGrid*, int last) { lastTextColumn_ = last; }

void PrintFormControls(TPrintPreviewForm*, QWidget*, int, int) {}
void PrintControl(TPrintPreviewForm*, QWidget*, int, int) {}

void ExportGrid(QWidget*, StringGrid*, ExportForm) {}
void ExportPersonRecords(QWidget*, StringGrid*, PersonKind) {}
