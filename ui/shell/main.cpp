// Lumo: the document window and the thesaurus browser side by side.
#include "morphology/LexiconLoad.h"
#include "tools/ToolMain.h"
#include "ui/platform/Application.h"
#include "ui/shell/AboutLumo.h"
#include "ui/shell/Document.h"
#include "ui/shell/InsertPojavnica.h"
#include "ui/shell/Startup.h"

namespace {

const char* const usage =
    "Usage: Lumo [Qt options]\n"
    "Starts Lumo's document window and thesaurus browser. Lumo reads its files (ths.mst and\n"
    "ths.xrf, the lexicon) from the working directory; lumo-start prepares one and starts Lumo\n"
    "there.\n"
    "\n"
    "Options:\n"
    "  -h, --help    Print this help and exit\n"
    "  --version     Print the name and version and exit\n"
    "Any other argument is left to Qt (for example -platform offscreen).\n";

} // namespace

int main(int argc, char** argv) {
    // Help and version are answered before any window or display is touched.
    CLI::App cli("Lumo", "Lumo");
    cli.allow_extras();
    tool::AddVersionFlag(cli);
    if (const auto done = tool::ParseCommandLine(cli, argc, argv, usage)) {
        return *done;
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
