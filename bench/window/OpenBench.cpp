// The document window with the full lexicon, each row timed until the program is idle again
// (no layout step, repaint or timer left; bench/common/WindowIdle.h), alternating with a stock
// Qt peer given the same text, medians of each:
//   - opening a 1 MB and a 16 MB document vs a QPlainTextEdit given the document's text;
//   - choosing a candidate (its runs highlighted, the first selected and centred) vs
//     QTextEdit::setExtraSelections of the same runs on the same RTF, fully laid out, and the
//     same selection;
//   - a re-render ("Zasivi stop riječi", "Očisti formatiranja") vs the QPlainTextEdit;
//   - the view's share of an open: the RTF written, read and shown, vs the QPlainTextEdit;
//   - the open against a bare SAX pass over the file, as before.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_window_open
#include "bench/common/BenchDocument.h"
#include "bench/common/BenchResult.h"
#include "bench/common/WindowIdle.h"
#include "document/OpenDocument.h"
#include "indexing/Suggestions.h"
#include "indexing/TermIndex.h"
#include "morphology/LexiconBuilder.h"
#include "storage/OpenThesaurus.h"
#include "thesaurus/EurovocTree.h"
#include "ui/platform/RichTextView.h"
#include "ui/platform/RtfReader.h"
#include "ui/shell/Document.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string dataOf(bool real, const char* size) {
    return std::string(real ? "hr_text sentences" : "two made-up sentences") + " repeated to " +
           size + ", lexicon/hr_lexicon.tsv.gz";
}

// A stock QPlainTextEdit shown beside the window, as large as the document view.
struct CPlainPeer {
    QPlainTextEdit edit;
    explicit CPlainPeer(const QSize& size) {
        edit.setReadOnly(true);
        edit.resize(size);
        edit.show();
    }
    double show(const QString& text) {
        return bench::MsToIdle([&] { edit.setPlainText(text); });
    }
};

void openRows(TDocumentForm& form, RichTextView& view, const fs::path& doc, bool real,
              const char* size, int runs, bool withSax) {
    const QString path = QString::fromStdString(doc.string());
    form.openFile(path);
    const QString text = view.document()->toPlainText();
    CPlainPeer peer(view.size());
    const auto print = [&](const std::string& workload, const bench::CMedians& m,
                           const char* goal) {
        bench::PrintResult(workload, m.ours, m.baseline, goal, {real, dataOf(real, size)});
    };
    const std::string document = std::string(size) + " Croatian document";
    const std::string plainPeer = "a stock QPlainTextEdit given its text until idle";
    const auto open = [&] { return bench::MsToIdle([&] { form.openFile(path); }); };
    print("open " + document + " in the window until idle (full lexicon; ms) vs " + plainPeer,
          bench::AlternatingMediansOf(runs, open, [&] { return peer.show(text); }), "<= 2");
    // The view's share of the open: the RTF just written, read and shown as a new document
    // (an empty view first, so that it is not taken for a mode that only colours it again).
    const QString rtf = QStringLiteral("SARNA_tmp.rtf");
    const auto show = [&] {
        view.loadFromData({});
        bench::MsToIdle([] {});
        return bench::MsToIdle([&] { view.loadFromFile(rtf); });
    };
    print("show the RTF of a " + document +
              " in the view (read, lay out, paint) until idle (ms) vs " + plainPeer,
          bench::AlternatingMediansOf(runs, show, [&] { return peer.show(text); }), "<= 2");
    if (withSax) {
        const auto sax = [&] { return bench::MsToIdle([&] { bench::BareSaxPass(doc.string()); }); };
        print("open " + document + " in the window until idle (full lexicon; ms) vs bare SAX pass",
              bench::AlternatingMediansOf(runs, open, sax), "<= 4");
    }
}

void renderRow(TDocumentForm& form, RichTextView& view, bool real) {
    auto* grey = form.findChild<QAction*>(QStringLiteral("Zasivistoprijeci1"));
    auto* plain = form.findChild<QAction*>(QStringLiteral("Ocistiformatiranja1"));
    if (grey == nullptr || plain == nullptr) {
        std::fprintf(stderr, "bench_window_open: the formatting commands are missing\n");
        return;
    }
    const QString text = view.document()->toPlainText();
    CPlainPeer peer(view.size());
    int turn = 0;
    const bench::CMedians m = bench::AlternatingMediansOf(
        11,
        [&] {
            QAction* command = turn++ % 2 == 0 ? grey : plain;
            return bench::MsToIdle([&] { command->trigger(); });
        },
        [&] { return peer.show(text); });
    bench::PrintResult("re-render 1 MB Croatian document, \"Zasivi stop riječi\" / \"Očisti "
                       "formatiranja\" in turn, until idle (ms) vs a stock QPlainTextEdit given "
                       "its text until idle",
                       m.ours, m.baseline, "< 100 ms", {real, dataOf(real, "1 MB")});
    plain->trigger();
    bench::MsToIdle([] {});
}

void candidateRow(TDocumentForm& form, RichTextView& view, const fs::path& thesaurus, bool real) {
    std::unique_ptr<CEurovocTree> tree = CreateForFile(thesaurus.string());
    tree->Load(thesaurus.string(), nullptr, 0);
    tree->language = 0;
    const COpenDocument& doc = *form.shownDocument();
    const CTermIndex index(*tree, form.documentLexicon());
    const CSuggestions suggestions(index, doc.tree(), doc.commands());
    // The best candidates, each with its runs as the suggestions give them.
    std::vector<std::vector<TDocumentForm::WordRun>> chosen;
    for (const CSuggestions::Candidate& c : suggestions.candidates()) {
        std::vector<TDocumentForm::WordRun> runs;
        for (const CSuggestions::Occurrence* o : suggestions.occurrencesOf(c.id)) {
            runs.emplace_back(o->position, o->endPosition);
        }
        if (!runs.empty()) {
            chosen.push_back(std::move(runs));
        }
        if (chosen.size() == 5) {
            break;
        }
    }
    if (chosen.size() < 2) {
        std::fprintf(stderr, "bench_window_open: too few candidates; no candidate row\n");
        return;
    }
    std::size_t marks = 0;
    for (const auto& runs : chosen) {
        marks += runs.size();
    }
    std::fprintf(stderr, "candidates: %zu, %zu runs in all\n", chosen.size(), marks);

    // The peer: the same RTF in a stock QTextEdit, laid out whole before it is timed.
    QTextEdit peer;
    peer.setReadOnly(true);
    peer.resize(view.size());
    peer.setFont(view.font());
    auto* stock = new QTextDocument(&peer);
    stock->setDefaultFont(view.font());
    RtfReader::read(QByteArray::fromStdString(doc.writer().rtf()), *stock);
    peer.setDocument(stock);
    peer.show();
    bench::MsToIdle([] {});
    const auto extraSelections = [&](const std::vector<TDocumentForm::WordRun>& runs) {
        QList<QTextEdit::ExtraSelection> selections;
        QTextCharFormat marked;
        const CRtfTraversal::Rgb c = CRtfTraversal::highlightColour;
        marked.setBackground(QColor(c.red, c.green, c.blue));
        for (const auto& [from, to] : runs) {
            const auto [first, end] = doc.writer().viewSpan(from, to);
            QTextCursor cursor(stock);
            cursor.setPosition(first);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            selections.append({cursor, marked});
        }
        peer.setExtraSelections(selections);
        peer.setTextCursor(selections.front().cursor);
        QScrollBar* bar = peer.verticalScrollBar();
        bar->setValue(bar->value() + peer.cursorRect().center().y() -
                      peer.viewport()->height() / 2);
    };
    std::size_t ours = 0;
    std::size_t theirs = 0;
    const bench::CMedians m = bench::AlternatingMediansOf(
        15,
        [&] {
            const auto& runs = chosen[ours++ % chosen.size()];
            return bench::MsToIdle([&] { form.highlightRuns(runs, 0); });
        },
        [&] {
            const auto& runs = chosen[theirs++ % chosen.size()];
            return bench::MsToIdle([&] { extraSelections(runs); });
        });
    bench::PrintResult("choose a candidate, 1 MB Croatian document x EUROVOC hr subset: its runs "
                       "highlighted and the first selected, until idle (ms) vs "
                       "QTextEdit::setExtraSelections of the same runs, fully laid out",
                       m.ours, m.baseline, "<= 2",
                       {real, dataOf(real, "1 MB") + ", eurovoc/eurovoc-hr-subset.xml.gz"});
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A blinking caret would keep the program from ever being idle.
    QApplication::setCursorFlashTime(0);
    const fs::path shared(bench::SharedDataDir());
    const fs::path source = shared / "lexicon" / "hr_lexicon.tsv.gz";
    if (!fs::exists(source)) {
        std::fprintf(stderr, "bench_window_open: %s is missing; no row\n", source.c_str());
        return 0;
    }
    // The lexicon bench_document builds from the full list, built here when it is not there yet.
    const fs::path lexicon = fs::path(LUMO_BINARY_DIR) / "hr-real.bin.gz";
    if (!fs::exists(lexicon)) {
        std::fprintf(stderr, "building the lexicon %s ...\n", lexicon.c_str());
        BuildLexicon(source.string(), lexicon.string(), {true});
    }
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    // The window opens its lexicon under this name in the working directory.
    fs::create_symlink(lexicon, "vjesnik-ucenje.kelda-2.0-1-ea.bin.gz");
    const bench::CSentences sentences = bench::LoadSentences(shared.string());
    const bool real = sentences.real;
    const fs::path small = fs::path(work.path().toStdString()) / "big.xml";
    const fs::path large = fs::path(work.path().toStdString()) / "large.xml";
    bench::WriteMegabyteDocument(sentences.lines, small.string());
    bench::WriteMegabyteDocument(sentences.lines, large.string(), std::size_t{16} << 20);

    TDocumentForm form;
    form.show();
    bench::MsToIdle([] {});
    auto* view = form.findChild<RichTextView*>(QStringLiteral("RichEdit1"));

    openRows(form, *view, small, real, "1 MB", 9, true);
    renderRow(form, *view, real);
    const fs::path thesaurus = shared / "eurovoc" / "eurovoc-hr-subset.xml.gz";
    if (fs::exists(thesaurus)) {
        candidateRow(form, *view, thesaurus, real);
    }
    openRows(form, *view, large, real, "16 MB", 5, false);
    return 0;
}
