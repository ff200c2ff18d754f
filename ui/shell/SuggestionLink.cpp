#include "ui/shell/SuggestionLink.h"

#include "indexing/Suggestions.h"
#include "indexing/TermIndex.h"
#include "thesaurus/EurovocTree.h"
#include "ui/browser/EurovocWin.h"
#include "ui/indexing/SuggestionSource.h"
#include "ui/indexing/SuggestionsForm.h"
#include "ui/platform/MessageBox.h"

TSuggestionLink::TSuggestionLink(TDocumentForm& documentForm, TEurovocWinForm& browserForm)
    : document(documentForm), browser(browserForm),
      suggestions(std::make_unique<TSuggestionSource>(documentForm.documentLexicon())),
      form(std::make_unique<TSuggestionsForm>(*suggestions)) {
    suggestions->setThesaurus(browser.model());
    suggestions->setDocument(document.shownDocument());
    connect(&document, &TDocumentForm::documentOpened, this,
            [this] { suggestions->setDocument(document.shownDocument()); });
    connect(&document, &TDocumentForm::suggestionsRequested, this, [this] { showWindow(); });
    // A new language gives other terms: the index is built again.
    for (auto signal : {&TEurovocWinForm::thesaurusChanged, &TEurovocWinForm::languageChanged}) {
        connect(&browser, signal, this, [this] { suggestions->setThesaurus(browser.model()); });
    }
    connect(&browser, &TEurovocWinForm::findInDocumentRequested, this,
            [this](int32_t ref) { findInDocument(ref); });
    connect(form.get(), &TSuggestionsForm::candidateSelected, this,
            [this](int32_t id) { candidateSelected(id); });
    connect(form.get(), &TSuggestionsForm::occurrenceChosen, this,
            [this](int32_t id, int index) { occurrenceChosen(id, index); });
}

// The window goes before the source it shows.
TSuggestionLink::~TSuggestionLink() {
    form.reset();
    suggestions.reset();
}

void TSuggestionLink::showWindow() {
    form->show();
    form->raise();
    form->activateWindow();
}

std::vector<TDocumentForm::WordRun> TSuggestionLink::runsOf(int32_t descriptor) {
    std::vector<TDocumentForm::WordRun> runs;
    // Occurrences point into the shown document: the source forgets them when it changes.
    if (const CSuggestions* found = suggestions->suggestions()) {
        for (const CSuggestions::Occurrence* o : found->occurrencesOf(descriptor)) {
            runs.emplace_back(o->first, o->last);
        }
    }
    return runs;
}

void TSuggestionLink::candidateSelected(int32_t id) {
    browser.locateRecord(id);
    document.highlightRuns(runsOf(id), 0);
}

void TSuggestionLink::occurrenceChosen(int32_t id, int index) {
    if (index >= 0) {
        document.highlightRuns(runsOf(id), static_cast<std::size_t>(index));
    }
}

void TSuggestionLink::findInDocument(int32_t ref) {
    auto tell = [this](const QString& text) {
        TMessageBox::show(&browser, QMessageBox::Information, QStringLiteral("Pronađi u dokumentu"),
                          text);
    };
    const CEurovocTree* tree = browser.model();
    if (document.shownDocument() == nullptr || tree == nullptr) {
        tell(QStringLiteral("Nijedan dokument nije otvoren."));
        return;
    }
    const QString term = QString::fromStdString(tree->GetTermText(ref, false, false, false));
    const CTermIndex* index = suggestions->index();
    const int32_t descriptor = index != nullptr ? index->descriptorOf(ref) : -1;
    if (descriptor < 0) {
        tell(QStringLiteral("\"%1\" nije deskriptor pa se ne traži u dokumentu.").arg(term));
        return;
    }
    const std::vector<TDocumentForm::WordRun> runs = runsOf(descriptor);
    if (runs.empty()) {
        tell(QStringLiteral("\"%1\" se ne pojavljuje u dokumentu.").arg(term));
        return;
    }
    document.highlightRuns(runs, 0);
    document.raise();
    document.activateWindow();
    if (form->isVisible()) {
        form->showCandidate(descriptor);
    }
}
