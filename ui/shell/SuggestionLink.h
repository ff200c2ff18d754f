#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/shell/Document.h"

class QRect;
class TDocumentRecord;
class TEurovocWinForm;
class TSuggestionSource;
class TSuggestionsForm;

// Where the suggestions window first opens (outer frames, on `available`): below the document
// window and the browser when there is room, else right of the browser, else over the
// browser's search side right of its tree (whose right edge is `treeRight`), so that the
// document and the tree stay visible.
QRect PlaceSuggestions(const QRect& available, const QRect& document, const QRect& browser,
                       int treeRight);

// Joins the document window, the browser and the suggestions window: each of them only
// announces what happened, and this decides what the others show.
class TSuggestionLink : public QObject {
    Q_OBJECT
public:
    TSuggestionLink(TDocumentForm& document, TEurovocWinForm& browser);
    ~TSuggestionLink() override;

    TSuggestionsForm* window() const { return form.get(); }
    TSuggestionSource& source() const { return *suggestions; }
    TDocumentRecord& documentRecord() const { return *record; }

private:
    void showWindow();
    // The first time only: where the document and the browser's tree stay visible; after
    // that where the user left it.
    void placeWindow();
    void thesaurusChanged();
    void assignToDocument(int32_t ref);
    void candidateSelected(int32_t id);
    void occurrenceChosen(int32_t id, int index);
    void findInDocument(int32_t ref);
    std::vector<TDocumentForm::WordRun> runsOf(int32_t descriptor);

    TDocumentForm& document;
    TEurovocWinForm& browser;
    std::unique_ptr<TSuggestionSource> suggestions;
    std::unique_ptr<TDocumentRecord> record;
    std::unique_ptr<TSuggestionsForm> form;
    bool placed = false;
};
