// A window's call into the store: a velmoError it throws (a database fault
// in the user's words, or a refusal) is shown in an InfoBox over the
// window and the call answers false, so that the window can show the form
// again with everything typed. The store has already rolled the change
// back.
#pragma once

#include "Messageboxes.h"
#include "Velmoerror.h"

#include <QWidget>

template <typename F> bool StoreCall(QWidget* owner, F&& call) {
    try {
        call();
        return true;
    } catch (const velmoError& e) {
        InfoBox(e.message(), owner);
        return false;
    }
}
