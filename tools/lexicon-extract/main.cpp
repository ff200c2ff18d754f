// lexicon-extract: writes the word forms of a printed Apertium generator as lines
// "form<TAB>lemma<TAB>tags" (UTF-8) for lexicon-build, optionally adding forms from an analyser.
//
//   lt-print eng-hbs_HR.autogen.bin > hr.att     (lemma+tags -> form)
//   lt-print eng-hbs_SR.autogen.bin > sr.att
//   lt-print hbs-eng.automorf.bin   > an.att     (form -> lemma+tags)
//   lexicon-extract hr.att --exclude sr.att --analyser an.att -o lexicon.tsv
//
// A path "k u ć a <n> <f> <sg> <nom>" : "kuća" gives "kuća\tkuća\tn.f.sg.nom"; compound analyses
// keep their parts joined by '+' ("ne<adv>+biti<vbser><pres>" gives lemma "ne+biti", tags
// "adv+vbser.pres"), except the possessive mark: "gradov<n>+pos<adj><m>..." gives lemma "gradov"
// (the possessive adjective), tags "n+adj.m...". Paths through states on cycles (numerals),
// multi-word paths, and forms or lemmas that ISO-8859-2 cannot spell are left out, and so are forms
// with characters that never stand inside a word token of a document (spaces, hyphens, dots,
// apostrophes). Repeated lines are written once.
//
// The analyser knows frequent forms that the generator does not make ("toga" as a form of "taj",
// "hrvatskoga", "sigurnošću"), but also the other standard's forms ("devojke"). One of its
// lines (form, lemma, tags) is added when the generator does not make that line, the excluded
// generator does not make it either, and the generator accepts the analysis, that is, would
// generate some form for it ("devojka<n>..." it refuses).

#include "AttTransducer.h"
#include "Latin2.h"
#include "StringSet.h"
#include "cmdline/CommandLine.h"
#include "util/AtomicFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class Verdict { ok, multiword, irregular, notLatin2 };

// Analysis side: lemma characters, then tags; '+' after a tag starts the next part.
Verdict splitAnalysis(const SymbolTable& symbols, const std::vector<std::uint32_t>& analysis,
                      std::string& lemma, std::string& tags) {
    lemma.clear();
    tags.clear();
    bool inLemma = true;
    std::size_t partStart = 0; // where the current part's lemma begins
    for (std::uint32_t id : analysis) {
        const std::string& text = symbols.text(id);
        if (symbols.isTag(id)) {
            if (!inLemma) {
                tags += '.';
            } else if (partStart > 0 && lemma.compare(partStart, std::string::npos, "pos") == 0) {
                // "gradov<n>+pos<adj>...": a possessive adjective, whose lemma is the
                // adjective itself; "pos" only marks the derivation.
                lemma.resize(partStart - 1);
            }
            tags.append(text, 1, text.size() - 2);
            inLemma = false;
        } else if (text == "#" || text.find(' ') != std::string::npos) {
            return Verdict::multiword;
        } else if (!inLemma && text == "+") {
            lemma += '+';
            tags += '+';
            inLemma = true;
            partStart = lemma.size();
        } else if (!inLemma) {
            return Verdict::irregular;
        } else {
            lemma += text;
        }
    }
    if (lemma.empty() || tags.empty() || inLemma) {
        return Verdict::irregular;
    }
    return latin2::spellable(lemma) ? Verdict::ok : Verdict::notLatin2;
}

// The surface side; the walk takes only arcs whose surface symbol fits in a word token, so
// forms with spaces, hyphens, the post-generator's '~' or letters outside ISO-8859-2 never get
// here. The check stays for the transducer that is printed oddly.
Verdict joinSurface(const SymbolTable& symbols, const std::vector<std::uint32_t>& surface,
                    std::string& form) {
    form.clear();
    for (std::uint32_t id : surface) {
        form += symbols.text(id);
    }
    return latin2::isWord(form) ? Verdict::ok : Verdict::irregular;
}

struct Counts {
    std::uint64_t paths = 0;
    std::uint64_t written = 0;
    std::uint64_t multiword = 0;
    std::uint64_t irregular = 0;
    std::uint64_t notLatin2 = 0;
    std::uint64_t repeated = 0; // the same line again
    std::uint64_t known = 0;    // analyser: the generator makes the line
    std::uint64_t excluded = 0; // analyser: the excluded generator makes the line
    std::uint64_t refused = 0;  // analyser: the generator has no path for the analysis

    void count(Verdict v) {
        if (v == Verdict::multiword) {
            ++multiword;
        } else if (v == Verdict::irregular) {
            ++irregular;
        } else if (v == Verdict::notLatin2) {
            ++notLatin2;
        }
    }
};

bool readTransducer(const char* path, SymbolTable& symbols, AttTransducer& t) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "lexicon-extract: cannot open %s\n", path);
        return false;
    }
    t.read(in, symbols);
    std::fprintf(stderr, "%s: %zu sections, %zu states, %zu on cycles\n", path, t.sections().size(),
                 t.stateCount(), t.cyclicStateCount());
    return true;
}

void report(const char* what, const Counts& c) {
    std::fprintf(
        stderr,
        "%s: %llu paths, %llu lines written; skipped %llu multi-word, %llu irregular, "
        "%llu not in ISO-8859-2",
        what, static_cast<unsigned long long>(c.paths), static_cast<unsigned long long>(c.written),
        static_cast<unsigned long long>(c.multiword), static_cast<unsigned long long>(c.irregular),
        static_cast<unsigned long long>(c.notLatin2));
    std::fprintf(stderr, ", %llu repeated", static_cast<unsigned long long>(c.repeated));
    if (c.known + c.excluded + c.refused > 0) {
        std::fprintf(stderr, ", %llu already made, %llu excluded, %llu refused",
                     static_cast<unsigned long long>(c.known),
                     static_cast<unsigned long long>(c.excluded),
                     static_cast<unsigned long long>(c.refused));
    }
    std::fputc('\n', stderr);
}

int run(int argc, char** argv) {
    std::string generatorArg;
    std::string excludeArg;
    std::string analyserArg;
    std::string outputArg;
    CLI::App app("Writes form<TAB>lemma<TAB>tags lines from Apertium transducers printed by "
                 "lt-print (.att files).",
                 "lexicon-extract");
    tool::AddVersionFlag(app);
    app.add_option("GENERATOR.att", generatorArg, "The generator to walk")->required();
    auto* excludeOption =
        app.add_option("--exclude", excludeArg, "Skip the forms this generator also makes");
    auto* analyserOption =
        app.add_option("--analyser", analyserArg, "The analyser that checks each kept form");
    excludeOption->needs(analyserOption);
    analyserOption->needs(excludeOption);
    app.add_option("-o", outputArg, "Write to this file instead of standard output");
    if (const auto status = tool::ParseCommandLine(app, argc, argv)) {
        return *status;
    }
    const char* generatorPath = generatorArg.c_str();
    const char* excludePath = excludeArg.empty() ? nullptr : excludeArg.c_str();
    const char* analyserPath = analyserArg.empty() ? nullptr : analyserArg.c_str();
    const char* outputPath = outputArg.empty() ? nullptr : outputArg.c_str();

    // A file given with -o is replaced only once every line is written.
    std::optional<CAtomicFile> file;
    if (outputPath != nullptr) {
        file.emplace(outputPath);
        if (!file->Open()) {
            std::fprintf(stderr, "lexicon-extract: cannot write %s: %s\n", outputPath,
                         file->Error().c_str());
            return 1;
        }
    }
    static char buffer[1 << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    bool writeFailed = false;

    SymbolTable symbols;
    StringSet forms;
    StringSet lemmas;
    std::string form, lemma, tags, line;
    HashSet lines;
    auto makeLine = [&]() {
        line.assign(form).append(1, '\t').append(lemma).append(1, '\t').append(tags);
    };
    // Writes `line` unless it was written before.
    auto write = [&]() {
        if (!lines.insert(line)) {
            return false;
        }
        line.append(1, '\n');
        if (file) {
            writeFailed = !file->Write(line) || writeFailed;
        } else {
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
        forms.insert(form);
        lemmas.insert(lemma);
        return true;
    };

    AttTransducer generator;
    if (!readTransducer(generatorPath, symbols, generator)) {
        return 1;
    }
    Counts gen;
    // Only surfaces that can be a word of a document; this also cuts the dates ("30.-/12.-/1989")
    // of the numerals section, which alone would give a hundred million paths.
    auto surfaceOut = [&](const AttTransducer::Arc& arc) { return symbols.fitsWord(arc.out); };
    auto surfaceIn = [&](const AttTransducer::Arc& arc) { return symbols.fitsWord(arc.in); };
    generator.forEachPath(surfaceOut, [&](const std::vector<std::uint32_t>& in,
                                          const std::vector<std::uint32_t>& outSyms) {
        ++gen.paths;
        Verdict v = splitAnalysis(symbols, in, lemma, tags);
        if (v == Verdict::ok) {
            v = joinSurface(symbols, outSyms, form);
        }
        if (v != Verdict::ok) {
            gen.count(v);
            return;
        }
        makeLine();
        if (write()) {
            ++gen.written;
        } else {
            ++gen.repeated;
        }
    });
    report("generator", gen);

    if (analyserPath != nullptr) {
        HashSet excludedLines;
        {
            AttTransducer other;
            if (!readTransducer(excludePath, symbols, other)) {
                return 1;
            }
            other.forEachPath(surfaceOut, [&](const std::vector<std::uint32_t>& ana,
                                              const std::vector<std::uint32_t>& surf) {
                if (joinSurface(symbols, surf, form) == Verdict::ok &&
                    splitAnalysis(symbols, ana, lemma, tags) == Verdict::ok) {
                    makeLine();
                    excludedLines.insert(line);
                }
            });
        }
        AttTransducer analyser;
        if (!readTransducer(analyserPath, symbols, analyser)) {
            return 1;
        }
        Counts an;
        analyser.forEachPath(surfaceIn, [&](const std::vector<std::uint32_t>& surf,
                                            const std::vector<std::uint32_t>& ana) {
            ++an.paths;
            Verdict v = joinSurface(symbols, surf, form);
            if (v == Verdict::ok) {
                v = splitAnalysis(symbols, ana, lemma, tags);
            }
            if (v != Verdict::ok) {
                an.count(v);
                return;
            }
            makeLine();
            if (lines.contains(line)) {
                ++an.known;
                return;
            }
            if (excludedLines.contains(line)) {
                ++an.excluded;
                return;
            }
            if (!generator.acceptsInput(ana)) {
                ++an.refused;
                return;
            }
            if (write()) {
                ++an.written;
            } else {
                ++an.repeated;
            }
        });
        report("analyser", an);
    }

    std::fprintf(stderr, "%zu distinct forms, %zu distinct lemmas\n", forms.size(), lemmas.size());
    if (file) {
        if (writeFailed || !file->Commit()) {
            std::fprintf(stderr, "lexicon-extract: %s\n", file->Error().c_str());
            return 1;
        }
        return 0;
    }
    return tool::FinishStandardOutput("lexicon-extract", 0);
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lexicon-extract: %s\n", e.what());
        return 1;
    }
}
