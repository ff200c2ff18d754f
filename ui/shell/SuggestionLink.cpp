#include "ui/shell/SuggestionLink.h"

#include "indexing/Suggestions.h"
#include "indexing/TermIndex.h"
#include "thesaurus/EurovocTree.h"
#include "ui/browser/EurovocWin.h"
#include "ui/indexing/DocumentRecord.h"
#include "ui/indexing/SuggestionSource.h"
#include "ui/indexing/SuggestionsForm.h"
#include "ui/platform/MessageBox.h"

#include <QScreen>
#include <QTreeWidget>

#include <algorithm>

TSuggestionLink::TSuggestionLink(TDocumentForm& documentForm, TEurovocWinForm& browserForm)
    : document(documentForm), browser(browserForm),
      suggestions(std::make_unique<TSuggestionSource>(documentForm.documentLexicon())),
      record(std::make_unique<TDocumentRecord>()),
      form(std::make_unique<TSuggestionsForm>(*suggestions, *record)) {
    suggestions->setThesaurus(browser.model());
    suggestions->setDocument(document.shownDocument());
    record->setThesaurus(browser.model());
    record->setDocument(document.hasDocument() ? document.documentFileName() : QString());
    connect(&document, &TDocumentForm::documentOpened, this, [this] {
        record->setDocument(document.documentFileName());
        suggestions->setDocument(document.shownDocument());
    });
    connect(&document, &TDocumentForm::suggestionsRequested, this, [this] { showWindow(); });
    // A new language gives other terms: the index is built again.
    for (auto signal : {&TEurovocWinForm::thesaurusChanged, &TEurovocWinForm::languageChanged}) {
        connect(&browser, signal, this, [this] { thesaurusChanged(); });
    }
    connect(&browser, &TEurovocWinForm::findInDocumentRequested, this,
            [this](int32_t ref) { findInDocument(ref); });
    connect(&browser, &TEurovocWinForm::assignToDocumentRequested, this,
            [this](int32_t ref) { assignToDocument(ref); });
    connect(form.get(), &TSuggestionsForm::candidateSelected, this,
            [this](int32_t id) { candidateSelected(id); });
    connect(form.get(), &TSuggestionsForm::occurrenceChosen, this,
            [this](int32_t id, int index) { occurrenceChosen(id, index); });
}

// The window goes before the source and the record it shows.
TSuggestionLink::~TSuggestionLink() {
    form.reset();
    record.reset();
    suggestions.reset();
}

void TSuggestionLink::thesaurusChanged() {
    // The highlight of a candidate of the other thesaurus or language would stay unexplained.
    document.clearHighlightedRuns();
    record->setThesaurus(browser.model());
    suggestions->setThesaurus(browser.model());
}

void TSuggestionLink::placeWindow() {
    const QScreen* screen = document.screen();
    if (screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    const QRect doc = document.frameGeometry();
    const QRect thesaurus = browser.frameGeometry();
    const QSize frame = form->frameGeometry().size() - form->size();
    const int below = std::max(doc.bottom(), thesaurus.bottom()) + 1;
    QRect place;
    if (available.bottom() - below >= 300) {
        // Room below both: there, as wide as the two.
        place = QRect(QPoint(available.left(), below),
                      QPoint(std::min(available.right(), thesaurus.right()), available.bottom()));
    } else {
        // Over the browser's search side, right of its tree: the tree shows the record a
        // candidate selects, and the document window stays whole.
        const auto* tree = browser.findChild<QTreeWidget*>();
        const int treeRight = tree != nullptr ? tree->mapToGlobal(QPoint(tree->width(), 0)).x()
                                              : thesaurus.center().x();
        place = QRect(QPoint(std::min(treeRight + 1, available.right() - 480), thesaurus.top()),
                      QPoint(available.right(), std::min(available.bottom(), thesaurus.bottom())));
    }
    form->resize(std::max(480, place.width() - frame.width()),
                 std::max(320, std::min(place.height(), 640) - frame.height()));
    form->move(place.topLeft());
}

void TSuggestionLink::showWindow() {
    if (!placed) {
        placed = true;
        placeWindow();
    }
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

void TSuggestionLink::assignToDocument(int32_t ref) {
    const QString refused = record->choose(ref);
    if (!refused.isEmpty()) {
        TMessageBox::show(&browser, QMessageBox::Information, QStringLiteral("Dodijeli dokumentu"),
                          refused);
    }
}
