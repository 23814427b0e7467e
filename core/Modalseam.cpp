#include "Modalseam.h"

namespace {
ModalHandler modalHandler;
}

int ShowModal(QDialog* dialog) {
    if (modalHandler) {
        // Keep the handler alive even if it replaces itself while running.
        ModalHandler handler = modalHandler;
        return handler(dialog);
    }
    return dialog->exec();
}

void SetModalHandlerForTest(ModalHandler handler) { modalHandler = std::move(handler); }

bool HasModalHandler() { return static_cast<bool>(modalHandler); }
