// Document window round trip on a 1 MB document: from a command (open, mode change, search)
// to the view painted, against writing the RTF file alone (the part no view can avoid).
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_shell_document
#include "document/Commands.h"
#include "document/RtfTraversal.h"
#include "document/XmlTree.h"
#include "morphology/LexiconBuilder.h"
#include "morphology/Popuni.h"
#include "ui/platform/RichTextView.h"
#include "ui/platform/RtfReader.h"
#include "ui/shell/Document.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string shared = LUMO_SHARED_DATA_DIR "/hr_text/";

double bestOf(int runs, const std::function<void()>& work) {
    double best = 1e100;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

void report(const char* workload, double ours, double baseline) {
    const double ratio = ours / baseline;
    const bool met = ratio <= 3.0 && ours < 1000.0;
    std::printf("RESULT\t%s\t%.1f\t%.1f\t%.2f\t%s\n", workload, ours, baseline, ratio,
                met ? "<=3x and <1000ms: met" : "<=3x and <1000ms: MISSED");
}

// Sentences for the document and (form, lemma, tag) lines for the lexicon: the real Croatian
// text when it is beside the repository, a small made-up vocabulary otherwise.
std::vector<std::string> sentences() {
    std::vector<std::string> lines;
    std::ifstream in(shared + "hr_set-dev_sentences.txt");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    if (lines.empty()) {
        lines = {"Knjiga o kući i dobar dan.", "Ovo je knjiga koju treba pisati i čitati.",
                 "Kuća je velika, a kuće su male {2004}."};
    }
    return lines;
}

void writeLexicon(const std::string& path) {
    std::ifstream in(shared + "hr_set-dev_form_lemma_upos_xpos.tsv");
    std::ofstream out(path);
    std::string line;
    bool any = false;
    std::getline(in, line); // heading
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::size_t from = 0;
        for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1) {
            cols.push_back(line.substr(from, tab - from));
        }
        cols.push_back(line.substr(from));
        if (cols.size() >= 4) {
            out << cols[0] << '\t' << cols[1] << '\t' << cols[3] << '\n';
            any = true;
        }
    }
    if (!any) {
        out << "knjiga\tknjiga\tNcfsn\nkuća\tkuća\tNcfsn\nkuće\tkuća\tNcfsg\nkući\tkuća\tNcfsd\n"
               "dobar\tdobar\tAgpmsn\npisati\tpisati\tVmn\nčitati\tčitati\tVmn\ntreba\ttrebati\tVmr"
               "3s\n";
    }
}

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// About 1 MB: a heading and paragraphs of sentences, a few inline spans, the XML indented.
void writeDocument(const std::string& path, const std::vector<std::string>& text,
                   std::size_t targetSize) {
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc>\n";
    std::size_t size = 0;
    std::size_t n = 0;
    int paragraph = 0;
    while (size < targetSize) {
        if (paragraph % 20 == 0) {
            out << "  <h1 styleNum=\"1\">" << escaped(text[n++ % text.size()]) << "</h1>\n";
        }
        out << "  <p styleNum=\"2\">";
        for (int s = 0; s < 4; ++s) {
            const std::string sentence = escaped(text[n++ % text.size()]);
            if (s == 2) {
                out << "<b styleNum=\"3\">" << sentence << "</b>\n      ";
            } else {
                out << sentence << "\n      ";
            }
            size += sentence.size() + 8;
        }
        out << "</p>\n";
        ++paragraph;
    }
    out << "<styles><class><fontSize>12</fontSize><align>center</align><htmlTag>h1</htmlTag>"
           "</class><class><fontSize>10</fontSize><align>justify</align><htmlTag>p</htmlTag>"
           "</class><class num=\"3\"><fontSize>10</fontSize><htmlTag>span</htmlTag></class>"
           "</styles></doc>";
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    writeLexicon("lexicon.tsv");
    BuildLexicon("lexicon.tsv", "vjesnik-ucenje.kelda-2.0-1-ea.bin.gz", LexiconBuildOptions{true});
    const std::string docPath = work.filePath(QStringLiteral("big.xml")).toStdString();
    // An optional first argument sets the document size; options (bench/run passes Google
    // Benchmark's) are not sizes.
    const std::size_t target =
        argc > 1 && argv[1][0] >= '0' && argv[1][0] <= '9' ? std::stoul(argv[1]) : 1000000;
    writeDocument(docPath, sentences(), target);
    std::fprintf(stderr, "document: %lld bytes\n", // NOLINT
                 static_cast<long long>(QFile(QString::fromStdString(docPath)).size()));

    // The baseline: the same document's RTF written by the writer alone.
    CPopuni lexicon("vjesnik-ucenje.kelda-2.0-1-ea.bin.gz", {});
    CDict dict;
    Commands commands(docPath);
    CXmlTree tree(commands, lexicon);
    tree.parse(docPath, dict);
    CRtfTraversal writer("baseline.rtf", commands, dict);
    const double write = bestOf(5, [&] { writer.run(tree, dict); });
    writer.greyStopWords = true;
    const double writeGrey = bestOf(5, [&] { writer.run(tree, dict); });
    writer.greyStopWords = false;
    writer.markLemmas = true;
    const double writeLemmas = bestOf(5, [&] { writer.run(tree, dict); });
    writer.markLemmas = false;
    writer.greyStopWords = true;
    writer.run(tree, dict); // the grey RTF is read below
    const double parseWrite = bestOf(3, [&] {
        CDict d;
        Commands c(docPath);
        CXmlTree t(c, lexicon);
        t.parse(docPath, d);
        CRtfTraversal w("baseline.rtf", c, d);
        w.run(t, d);
    });

    {
        // Where the time of a round goes: parsing the RTF, and laying out and painting it.
        const QByteArray grey = QByteArray::fromStdString(writer.rtf());
        const double parse = bestOf(3, [&] {
            QTextDocument doc;
            RtfReader::read(grey, doc);
        });
        RichTextView view;
        view.resize(500, 600);
        view.show();
        const double load = bestOf(3, [&] {
            view.loadFromData(grey);
            view.viewport()->repaint();
        });
        std::fprintf(stderr, "grey RTF %lld bytes: read %.1f ms, read+show %.1f ms\n",
                     static_cast<long long>(grey.size()), parse, load);
    }

    TDocumentForm form;
    form.show();
    QCoreApplication::processEvents();
    const auto shown = [&] {
        form.RichEdit1->viewport()->repaint();
        QCoreApplication::processEvents();
    };
    const QString path = QString::fromStdString(docPath);
    report("open 1MB document (vs parse+write)",
           bestOf(3,
                  [&] {
                      form.openFile(path);
                      shown();
                  }),
           parseWrite);
    report("mode: plain (Ocisti formatiranja)",
           bestOf(5,
                  [&] {
                      form.Ocistiformatiranja1Click();
                      shown();
                  }),
           write);
    report("mode: grey stop words",
           bestOf(5,
                  [&] {
                      form.Zasivistoprijeci1Click();
                      shown();
                  }),
           writeGrey);
    // Each mode against writing that mode's RTF.
    report("mode: mark lemmas",
           bestOf(5,
                  [&] {
                      form.Oznacileme1Click();
                      shown();
                  }),
           writeLemmas);
    // The most frequent known word: F3 steps through its many matches.
    std::string frequent;
    int32_t most = 0;
    for (const auto& [text, entry] : dict.forms()) {
        if (!entry.unknown && entry.frequency > most) {
            most = entry.frequency;
            frequent = text;
        }
    }
    form.searchText = frequent;
    form.searchKind = 1;
    form.caseSensitive = false;
    report("search: F3 word form",
           bestOf(5,
                  [&] {
                      form.Pronadjislijedecu1Click();
                      shown();
                  }),
           write);
    return 0;
}
