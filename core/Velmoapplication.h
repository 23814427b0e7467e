// The application object. Its notify() is the top-level error handler: an
// exception that escapes an event handler is shown in an InfoBox with its
// text, and the program goes on.
#pragma once

#include <QApplication>

class velmoApplication : public QApplication {
public:
    velmoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the text of the exception being handled (used by notify and main).
void ReportException(std::exception_ptr error);
