#pragma once

#include <QApplication>

#include <exception>

class QWidget;

// The application object. An exception that escapes an event handler is shown in the
// standard exception report, a message box with its message, and the program goes on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The standard exception report.
    static void ShowException(const std::exception& e, QWidget* parent = nullptr);
};
