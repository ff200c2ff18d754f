// The document window opening a 1 MB Croatian document with the full lexicon: from the open
// command (what Otvori does once its dialog has given the name) to the view painted, against
// an empty SAX pass over the same file, the two alternating, medians of each.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_window_open
#include "bench/common/BenchResult.h"
#include "morphology/LexiconBuilder.h"
#include "ui/platform/RichTextView.h"
#include "ui/shell/Document.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <libxml/parser.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The 1 MB document of bench_document: the hr_text sentences in paragraphs of two styles,
// the style table at the end.
bool writeDocument(const fs::path& shared, const fs::path& path) {
    std::vector<std::string> sentences;
    std::ifstream in(shared / "hr_text" / "hr_set-dev_sentences.txt");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            sentences.push_back(line);
        }
    }
    const bool real = !sentences.empty();
    if (!real) {
        sentences = {"Vlada je donijela novi zakon o knjigama i kućama.",
                     "Pišem pisma, čitam knjige; dobar dan & doviđenja!"};
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc>\n";
    for (std::size_t i = 0; xml.size() < (1u << 20); ++i) {
        std::string esc;
        for (const char c : sentences[i % sentences.size()]) {
            esc += c == '&'   ? std::string("&amp;")
                   : c == '<' ? std::string("&lt;")
                              : std::string(1, c);
        }
        xml += "<p styleNum=\"" + std::string(i % 7 == 0 ? "2" : "1") + "\">" + esc + "</p>\n";
    }
    xml += "<styles><class><fontSize>12</fontSize><align>justify</align><htmlTag>p</htmlTag>"
           "</class><class num=\"2\"><fontSize>16</fontSize><htmlTag>h1</htmlTag></class>"
           "</styles></doc>";
    std::ofstream(path, std::ios::binary) << xml;
    return real;
}

void bareSax(const std::string& path) {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = 1;
    sax.startElement = [](void*, const xmlChar*, const xmlChar**) {};
    sax.endElement = [](void*, const xmlChar*) {};
    sax.characters = [](void*, const xmlChar*, int) {};
    xmlSAXUserParseFile(&sax, nullptr, path.c_str());
}

} // namespace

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
    const bool realText = writeDocument(shared, doc);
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
    const bench::CMedians m = bench::AlternatingMedians(9, open, [&] { bareSax(doc.string()); });
    bench::PrintResult(
        "open 1 MB Croatian document in the window, open command to painted view "
        "(full lexicon; ms) vs bare SAX pass",
        m.ours, m.baseline, "<= 4",
        {realText, std::string(realText ? "hr_text sentences" : "two made-up sentences") +
                       " repeated to 1 MB, lexicon/hr_lexicon.tsv.gz"});
    return 0;
}
