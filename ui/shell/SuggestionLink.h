#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/shell/Document.h"

class TEurovocWinForm;
class TSuggestionSource;
class TSuggestionsForm;

// Joins the document window, the browser and the suggestions window: each of them only
// announces what happened, and this decides what the others show.
class TSuggestionLink : public QObject {
    Q_OBJECT
public:
    TSuggestionLink(TDocumentForm& document, TEurovocWinForm& browser);
    ~TSuggestionLink() override;

    TSuggestionsForm* window() const { return form.get(); }
    TSuggestionSource& source() const { return *suggestions; }

private:
    void showWindow();
    void candidateSelected(int32_t id);
    void occurrenceChosen(int32_t id, int index);
    void findInDocument(int32_t ref);
    std::vector<TDocumentForm::WordRun> runsOf(int32_t descriptor);

    TDocumentForm& document;
    TEurovocWinForm& browser;
    std::unique_ptr<TSuggestionSource> suggestions;
    std::unique_ptr<TSuggestionsForm> form;
};
