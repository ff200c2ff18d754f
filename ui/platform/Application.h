#pragma once

#include <QApplication>
#include <QIcon>

#include <exception>
#include <vector>

class QWidget;

// The application object. An exception that escapes an event handler is shown in the
// standard exception report, a message box with its message, and the program goes on.
// It speaks Croatian in Qt's own texts too and carries the program's icon.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The standard exception report.
    static void ShowException(const std::exception& e, QWidget* parent = nullptr);
};

// Qt's own texts (file dialogs, standard buttons, context menus) in Croatian, from Qt's
// translation folder, and Croatian as the default locale. Without the translation file the
// texts stay as Qt has them; false then.
bool InstallQtTranslations(QCoreApplication& app);

// The program's icon at the sizes it is drawn at, from the program's resources.
QIcon ApplicationIcon();

// The command line without the arguments Qt takes for itself (QGuiApplication's and
// QApplication's options, "-platform offscreen", "--style=fusion", with their values), so
// that the program's own parser sees only its own and can call anything else wrong usage.
// argv[0] stays first.
std::vector<const char*> WithoutQtArguments(int argc, const char* const* argv);
