#include "ui/platform/Application.h"

#include "ui/platform/DisplayText.h"
#include "ui/platform/MessageBox.h"

#include <QMessageBox>

#include <stdexcept>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(std::runtime_error("Nepoznata pogreška."));
    }
    return false;
}

void TApplication::ShowException(const std::exception& e, QWidget* parent) {
    TMessageBox::show(parent, QMessageBox::Critical, applicationName(), DisplayUtf8(e.what()));
}
