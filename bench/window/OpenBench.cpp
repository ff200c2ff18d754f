// The document window opening a 1 MB Croatian document with the full lexicon: from the open
// command (what Otvori does once its dialog has given the name) to the view painted, against
// an empty SAX pass over the same file, the two alternating, medians of each.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_window_open
#include "bench/common/BenchDocument.h"
#include "bench/common/BenchResult.h"
#include "morphology/LexiconBuilder.h"
#include "ui/platform/RichTextView.h"
#include "ui/shell/Document.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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
    const fs::path doc = fs::path(work.path().toStdString()) / "big.xml";
    const bench::CSentences sentences = bench::LoadSentences(shared.string());
    const bool realText = sentences.real;
    bench::WriteMegabyteDocument(sentences.lines, doc.string());
    std::fprintf(stderr, "document: %llu bytes\n",
                 static_cast<unsigned long long>(fs::file_size(doc)));

    TDocumentForm form;
    form.show();
    QCoreApplication::processEvents();
    auto* view = form.findChild<RichTextView*>(QStringLiteral("RichEdit1"));
    const QString path = QString::fromStdString(doc.string());
    const auto open = [&] {
        form.openFile(path);
        view->viewport()->repaint();
        QCoreApplication::processEvents();
    };
    const bench::CMedians m =
        bench::AlternatingMedians(9, open, [&] { bench::BareSaxPass(doc.string()); });
    bench::PrintResult(
        "open 1 MB Croatian document in the window, open command to painted view "
        "(full lexicon; ms) vs bare SAX pass",
        m.ours, m.baseline, "<= 4",
        {realText, std::string(realText ? "hr_text sentences" : "two made-up sentences") +
                       " repeated to 1 MB, lexicon/hr_lexicon.tsv.gz"});
    return 0;
}
