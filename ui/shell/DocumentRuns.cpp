/*
 * Marks word runs in the rendered document and selects one of them. highlightRuns turns the runs
 * into spans of text positions and renders again only when those differ from the spans already
 * shown. The selection is then set in view offsets, looked up after any rendering.
 */
#include "document/OpenDocument.h"
#include "ui/platform/RichTextView.h"
#include "ui/shell/Document.h"

#include <QScrollBar>

void TDocumentForm::highlightRuns(const std::vector<WordRun>& runs, std::size_t current) {
    if (!document || runs.empty()) {
        return;
    }
    std::vector<std::pair<int32_t, int32_t>> spans;
    spans.reserve(runs.size());
    for (const auto& [first, last] : runs) {
        // The end is exclusive: a last word at position 120 with 5 bytes of text ends the span at
        // 125.
        spans.emplace_back(first->position,
                           last->position + static_cast<int32_t>(last->data->text.size()));
    }
    CRtfTraversal& rtfWriter = document->writer();
    // Stepping through the runs already shown only moves the selection.
    if (!rtfWriter.highlightRuns || rtfWriter.runsToHighlight != spans) {
        rtfWriter.clearModes();
        rtfWriter.runsToHighlight = std::move(spans);
        rtfWriter.highlightRuns = true;
        renderDocument();
    }
    // An index past the end picks the last run: with 3 runs, 7 becomes 2.
    const auto& [first, last] = runs[std::min(current, runs.size() - 1)];
    const int32_t from = rtfWriter.viewOffsetOf(first);
    const int32_t to = rtfWriter.viewOffsetOf(last);
    // A negative offset or an end before the start leaves selection and scrolling unchanged.
    if (from >= 0 && to >= from) {
        RichEdit1->selectRange(from, to - from + static_cast<int>(last->data->text.size()));
        // In the middle of the view, with the text around it, not at its edge.
        QScrollBar* bar = RichEdit1->verticalScrollBar();
        bar->setValue(bar->value() + RichEdit1->cursorRect().center().y() -
                      RichEdit1->viewport()->height() / 2);
    }
}

void TDocumentForm::clearHighlightedRuns() {
    if (document && document->writer().highlightRuns) {
        Ocistiformatiranja1Click();
    }
}
