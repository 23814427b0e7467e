// Every window and dialog the program shows modally goes through
// ShowModal(). Without a handler it runs the dialog's exec(). A test
// installs a handler with SetModalHandlerForTest: the handler receives the
// dialog (already built and filled by its opener), may show it, type into
// it, click or press keys on it, and returns the result the opener will
// read (QDialog::Accepted / Rejected, or the result the dialog set itself
// after the keys). Nested modal calls reach the same handler.
#pragma once

#include <QDialog>
#include <functional>

using ModalHandler = std::function<int(QDialog*)>;

int ShowModal(QDialog* dialog);
void SetModalHandlerForTest(ModalHandler handler);
bool HasModalHandler();
