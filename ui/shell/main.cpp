// Lumo: the document window and the thesaurus browser side by side.
#include "ui/platform/Application.h"
#include "ui/shell/AboutLumo.h"
#include "ui/shell/Document.h"
#include "ui/shell/InsertPojavnica.h"
#include "ui/shell/Startup.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    return RunLumo(
        app,
        [](const ProgressFunction& progress) -> std::unique_ptr<QWidget> {
            // Loads the lexicon while it is built; the splash follows its steps.
            return std::make_unique<TDocumentForm>(nullptr, progress);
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
