/*
 * Starts the Qt application in Croatian with its icon, reports exceptions that escape event
 * handlers, and strips Qt's own options from a command line. Constructing the application installs
 * the translations and then the icon; from there each event passes through notify, which turns a
 * thrown exception into a message box. Two translators work together: the loaded Qt catalogue, and
 * a small one in front that answers a single context by asking that same catalogue under other
 * contexts. The argument filter is independent of the rest and needs no application object.
 */
#include "ui/platform/Application.h"

#include "ui/platform/DisplayText.h"
#include "ui/platform/MessageBox.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string_view>

// Qt keeps the reference to argc and the argv pointer, so both must outlive the application. The
// result of installing the translations is not checked: without the catalogue the program still
// starts, with Qt's built-in texts.
TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    InstallQtTranslations(*this);
    setWindowIcon(ApplicationIcon());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        // Something thrown that is not a std::exception carries no message to read, so a fixed
        // text is wrapped in one and takes the same path.
        ShowException(std::runtime_error("Nepoznata pogreška."));
    }
    // Reached only after an exception: the event counts as not handled.
    return false;
}

void TApplication::ShowException(const std::exception& e, QWidget* parent) {
    TMessageBox::show(parent, QMessageBox::Critical, applicationName(), DisplayUtf8(e.what()));
}

namespace {
// Qt 6 asks for the file dialogs' "Folder" and "Drive" under a context of its own that the
// Croatian catalogue does not have yet; the same words are there under the file dialog's
// and the file model's contexts.
class TFileTypeTranslator : public QTranslator {
public:
    TFileTypeTranslator(const QTranslator& qtCatalogue, QObject* parent)
        : QTranslator(parent), catalogue(qtCatalogue) {}

    QString translate(const char* context, const char* sourceText, const char*,
                      int n) const override {
        // A null string means "no translation here", and Qt goes on to the next installed
        // translator. Any other context must therefore get one, or the real catalogue behind this
        // translator would be hidden.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) {
            return {};
        }
        for (const char* known : {"QFileDialog", "QFileSystemModel"}) {
            const QString text = catalogue.translate(known, sourceText, nullptr, n);
            if (!text.isEmpty()) {
                return text;
            }
        }
        return {};
    }

    // No catalogue is loaded into this object, so the base class would call it empty although
    // translate has answers to give.
    bool isEmpty() const override { return false; }

private:
    const QTranslator& catalogue;
};
} // namespace

bool InstallQtTranslations(QCoreApplication& app) {
    // Croatian whatever the desktop's language: the windows' own texts are Croatian. The
    // default locale names the open dialogs' file types too.
    QLocale::setDefault(QLocale(QLocale::Croatian, QLocale::Croatia));
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Croatian, QLocale::Croatia), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Not installed yet, so it can simply be deleted; the default locale set above stays
        // Croatian.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    // Owned by the application like the catalogue, and so gone no later than it.
    QCoreApplication::installTranslator(new TFileTypeTranslator(*translator, translator));
    return true;
}

QIcon ApplicationIcon() {
    QIcon icon;
    // Each size has its own picture, and %1 fills both places in the path: 16 gives
    // ":/lumo/icons/16x16/apps/lumo.png".
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/lumo/icons/%1x%1/apps/lumo.png").arg(size),
                     QSize(size, size));
    }
    return icon;
}

// The result holds the pointers from argv, not copies, so it is valid as long as those strings
// are. There is no closing null pointer: its size is the argument count.
std::vector<const char*> WithoutQtArguments(int argc, const char* const* argv) {
    // As Qt 6 reads them: one dash or two, a value in the next argument or after "=".
    static const char* const withValue[] = {"platform",
                                            "platformpluginpath",
                                            "platformtheme",
                                            "plugin",
                                            "qwindowgeometry",
                                            "qwindowicon",
                                            "qwindowtitle",
                                            "session",
                                            "display",
                                            "geometry",
                                            "title",
                                            "name",
                                            "visual",
                                            "ncols",
                                            "cmap",
                                            "icon",
                                            "style",
                                            "stylesheet"};
    static const char* const flags[] = {"reverse", "widgetcount", "nograb",       "dograb",
                                        "sync",    "testability", "qmljsdebugger"};
    std::vector<const char*> kept;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        std::string_view name = argument;
        // The program name, plain words and a bare "-" or "--" are not options and stay.
        if (i == 0 || !name.starts_with('-') || name == "-" || name == "--") {
            kept.push_back(argv[i]);
            continue;
        }
        name.remove_prefix(name.starts_with("--") ? 2 : 1);
        const bool inlineValue = name.find('=') != std::string_view::npos;
        // Without "=" find gives npos, and substr then keeps the whole name. "--style=fusion" is
        // compared as "style".
        name = name.substr(0, name.find('='));
        const auto named = [name](const char* option) { return name == option; };
        if (std::any_of(std::begin(withValue), std::end(withValue), named)) {
            // The value goes with its option: "-platform offscreen" drops two arguments,
            // "-platform=offscreen" one. An option at the very end has no value to skip.
            if (!inlineValue && i + 1 < argc) {
                ++i;
            }
        } else if (!std::any_of(std::begin(flags), std::end(flags), named)) {
            kept.push_back(argv[i]);
        }
    }
    return kept;
}
