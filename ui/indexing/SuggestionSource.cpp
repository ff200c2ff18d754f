/*
 * Computes the suggestions for the open document lazily and keeps them until an input changes. The
 * setters drop stale results and emit changed(); the work waits for index() or suggestions(). Both
 * return null while an input is missing or the computation failed.
 */
#include "ui/indexing/SuggestionSource.h"

#include "document/OpenDocument.h"
#include "indexing/Suggestions.h"
#include "indexing/TermIndex.h"
#include "ui/platform/DisplayText.h"

#include <new>

TSuggestionSource::TSuggestionSource(const CPopuni& lexiconRef, QObject* parent)
    : QObject(parent), lexicon(lexiconRef) {}

TSuggestionSource::~TSuggestionSource() {
    found.reset();
    termIndex.reset();
}

void TSuggestionSource::setThesaurus(const CEurovocTree* thesaurus) {
    // Suggestions refer to the index, so they go first.
    found.reset();
    termIndex.reset();
    failure.clear();
    tree = thesaurus;
    emit changed();
}

void TSuggestionSource::setDocument(const COpenDocument* document) {
    // The term index stays: it depends on the thesaurus and the lexicon, not on the document.
    found.reset();
    failure.clear();
    doc = document;
    emit changed();
}

const CTermIndex* TSuggestionSource::index() {
    // A recorded failure stops further attempts until a setter clears it.
    if (!termIndex && tree != nullptr && failure.isEmpty()) {
        try {
            termIndex = std::make_unique<CTermIndex>(*tree, lexicon);
        } catch (const std::bad_alloc&) {
            failure = DisplayUtf8("Za prijedloge nema dovoljno memorije.");
        } catch (const std::exception& e) {
            failure = DisplayUtf8(e.what());
        }
    }
    return termIndex.get();
}

const CSuggestions* TSuggestionSource::suggestions() {
    // index() builds what the next lines dereference.
    if (!found && doc != nullptr && index() != nullptr) {
        try {
            found = std::make_unique<CSuggestions>(*termIndex, doc->tree(), doc->commands());
        } catch (const std::bad_alloc&) {
            failure = DisplayUtf8("Za prijedloge nema dovoljno memorije.");
        } catch (const std::exception& e) {
            failure = DisplayUtf8(e.what());
        }
    }
    return found.get();
}
