// Lumo: the document window and the thesaurus browser side by side.
#include "cmdline/CommandLine.h"
#include "morphology/LexiconLoad.h"
#include "ui/platform/Application.h"
#include "ui/platform/DisplayText.h"
#include "ui/platform/MessageBox.h"
#include "ui/shell/AboutLumo.h"
#include "ui/shell/Document.h"
#include "ui/shell/InsertPojavnica.h"
#include "ui/shell/Startup.h"

#include <string>

namespace {

const char* const usage =
    "Usage: Lumo [--message TEXT] [Qt options]\n"
    "Starts Lumo's document window and thesaurus browser. Lumo reads its files (ths.mst and\n"
    "ths.xrf, the lexicon) from the working directory; lumo-start prepares one and starts Lumo\n"
    "there.\n"
    "\n"
    "Options:\n"
    "  -h, --help      Print this help and exit\n"
    "  --version       Print the name and version and exit\n"
    "  --message TEXT  Only show TEXT (UTF-8) in a message window and exit; the launcher tells\n"
    "                  why Lumo cannot start this way when there is no terminal\n"
    "Qt's own options (for example -platform offscreen) are left to Qt.\n";

} // namespace

int main(int argc, char** argv) {
    // Help and version are answered before any window or display is touched.
    CLI::App cli("Lumo", "Lumo");
    tool::AddVersionFlag(cli);
    std::string message;
    cli.add_option("--message", message);
    const std::vector<const char*> own = WithoutQtArguments(argc, argv);
    if (const auto done =
            tool::ParseCommandLine(cli, static_cast<int>(own.size()), own.data(), usage, false)) {
        return *done;
    }
    if (cli.count("--message") > 0) {
        TApplication app(argc, argv);
        TMessageBox::show(nullptr, QMessageBox::Critical, QStringLiteral("Lumo"),
                          DisplayUtf8(message));
        return 0;
    }

    // The lexicon, the longest job of start-up, loads from the first moment while the rest
    // of start-up goes on; the main form takes it over, and the splash follows its steps once
    // start-up waits for it.
    std::unique_ptr<CLexiconLoad> lexicon = TDocumentForm::startLexiconLoad();
    TApplication app(argc, argv);
    return RunLumo(
        app,
        [&lexicon](const ProgressFunction& progress) -> std::unique_ptr<QWidget> {
            return std::make_unique<TDocumentForm>(nullptr, progress, std::move(lexicon));
        },
        [](QWidget* mainForm) -> std::unique_ptr<QWidget> {
            auto search = std::make_unique<TInsertPojavnicaForm>(mainForm);
            static_cast<TDocumentForm*>(mainForm)->setInsertPojavnicaForm(search.get());
            return search;
        },
        [](QWidget* mainForm, TAboutBox* about) {
            static_cast<TDocumentForm*>(mainForm)->setAboutBox(about);
        });
}
