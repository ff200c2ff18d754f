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
    // The old tree may be gone: the source first, which everything else reads the tree from.
    suggestions->setThesaurus(browser.model());
    record->setThesaurus(browser.model());
}

QRect PlaceSuggestions(const QRect& available, const QRect& document, const QRect& browser,
                       int treeRight) {
    constexpr int lowest = 300; // what a few candidates and the buttons need
    constexpr int narrowest = 420;
    const int below = std::max(document.bottom(), browser.bottom()) + 1;
    if (available.bottom() - below + 1 >= lowest) {
        return QRect(QPoint(std::min(document.left(), browser.left()), below),
                     QPoint(std::max(document.right(), browser.right()), available.bottom()));
    }
    if (available.right() - browser.right() >= narrowest) {
        return QRect(QPoint(browser.right() + 1, browser.top()),
                     QPoint(available.right(), browser.bottom()));
    }
    // Over the browser's search side: its tree shows the record a candidate selects.
    if (browser.right() - treeRight >= narrowest) {
        return QRect(QPoint(treeRight + 1, browser.top()), browser.bottomRight());
    }
    // A screen too small for all three: the lower half, over the lower part of both.
    return QRect(QPoint(available.left(), available.top() + available.height() / 2),
                 available.bottomRight());
}

void TSuggestionLink::placeWindow() {
    const QScreen* screen = document.screen();
    if (screen == nullptr) {
        return;
    }
    const auto* tree = browser.findChild<QTreeWidget*>();
    const int treeRight = tree != nullptr ? tree->mapToGlobal(QPoint(tree->width() - 1, 0)).x()
                                          : browser.frameGeometry().center().x();
    const QRect place = PlaceSuggestions(screen->availableGeometry(), document.frameGeometry(),
                                         browser.frameGeometry(), treeRight);
    // The frame the window manager adds is known once the window has been shown; until then
    // a title bar's worth is left for it.
    const QSize frame =
        form->isVisible() ? form->frameGeometry().size() - form->size() : QSize(8, 32);
    form->resize(std::max(1, place.width() - frame.width()),
                 std::max(1, std::min(place.height(), 700) - frame.height()));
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
            runs.emplace_back(o->position, o->endPosition);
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
