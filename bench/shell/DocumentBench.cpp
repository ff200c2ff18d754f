// Document window round trip on a 1 MB document: from a command (open, mode change, search)
// until the program is idle again, against writing the RTF file alone (the part no view can
// avoid).
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_shell_document
#include "bench/common/BenchResult.h"
#include "bench/common/WindowIdle.h"
#include "document/Commands.h"
#include "document/RtfTraversal.h"
#include "document/XmlTree.h"
#include "morphology/LexiconBuilder.h"
#include "morphology/Popuni.h"
#include "ui/platform/ModalDialog.h"
#include "ui/platform/RichTextView.h"
#include "ui/platform/RtfReader.h"
#include "ui/shell/Document.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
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

const std::string shared = bench::SharedDataDir() + "/hr_text/";

double medianOf(int runs, const std::function<void()>& work) {
    return bench::MedianMs(runs, work);
}

bool realText = false;

// The lexicon is made from the gold list of the sentences, not the full lexicon.
void report(const char* workload, double ours, double baseline) {
    bench::PrintResult(workload, ours, baseline, "<= 3, < 1000 ms",
                       {false, std::string(realText ? "hr_text sentences" : "made-up sentences") +
                                   " to 1 MB, lexicon of the 960-sentence gold list"},
                       true, 1);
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
    realText = !lines.empty();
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
    const double write = medianOf(5, [&] { writer.run(tree, dict); });
    const double writeGrey =
        medianOf(5, [&] { writer.render(tree, dict, CRtfTraversal::Mode::grey()); });
    const double writeLemmas =
        medianOf(5, [&] { writer.render(tree, dict, CRtfTraversal::Mode::lemmas()); });
    writer.render(tree, dict, CRtfTraversal::Mode::grey()); // the grey RTF is read below
    const double parseWrite = medianOf(3, [&] {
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
        const double parse = medianOf(3, [&] {
            QTextDocument doc;
            RtfReader::read(grey, doc);
        });
        RichTextView view;
        view.resize(500, 600);
        view.show();
        const double load = medianOf(3, [&] {
            view.loadFromData(grey);
            view.viewport()->repaint();
        });
        std::fprintf(stderr, "grey RTF %lld bytes: read %.1f ms, read+show %.1f ms\n",
                     static_cast<long long>(grey.size()), parse, load);
    }

    // A blinking caret would keep the window from ever being idle.
    QApplication::setCursorFlashTime(0);
    TDocumentForm form;
    form.show();
    bench::MsToIdle([] {});
    // Driven through its menu commands and widgets, as a user does; each timed until the
    // program is idle again.
    const auto trigger = [&](const char* name) {
        form.findChild<QAction*>(QString::fromLatin1(name))->trigger();
    };
    const auto command = [&](const char* name, int runs) {
        return bench::MedianMsToIdle(runs, [&] { trigger(name); });
    };
    const QString path = QString::fromStdString(docPath);
    report("open 1MB document until idle (vs parse+write)",
           bench::MedianMsToIdle(3, [&] { form.openFile(path); }), parseWrite);
    report("mode: plain (Ocisti formatiranja) until idle", command("Ocistiformatiranja1", 5),
           write);
    report("mode: grey stop words until idle", command("Zasivistoprijeci1", 5), writeGrey);
    // Each mode against writing that mode's RTF.
    report("mode: mark lemmas until idle", command("Oznacileme1", 5), writeLemmas);
    // The most frequent known word (of plain letters, so that it is typed as it is): F3 steps
    // through its many matches.
    std::string frequent;
    int32_t most = 0;
    for (const auto& [text, entry] : dict.forms()) {
        const bool plain = std::all_of(text.begin(), text.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!entry.unknown && plain && entry.frequency > most) {
            most = entry.frequency;
            frequent = text;
        }
    }
    TModalDialog::setNextAction([&](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"))
            ->setText(QString::fromStdString(frequent));
        dialog.findChild<QRadioButton*>(QStringLiteral("RadioButton1"))->setChecked(true);
        dialog.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(false);
        dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    trigger("Pronadjilemu1");
    bench::MsToIdle([] {});
    report("search: F3 word form until idle", command("Pronadjislijedeculemu1", 5), write);
    return 0;
}
