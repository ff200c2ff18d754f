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

struct Options {
    std::string generator;
    std::string exclude;
    std::string analyser;
    std::string output; // empty: standard output
};

// The options, or the exit status when the program is to stop (help, version, wrong usage).
std::optional<int> parseOptions(int argc, char** argv, Options& options) {
    CLI::App app("Writes form<TAB>lemma<TAB>tags lines from Apertium transducers printed by "
                 "lt-print (.att files).",
                 "lexicon-extract");
    tool::AddVersionFlag(app);
    app.add_option("GENERATOR.att", options.generator, "The generator to walk")->required();
    auto* excludeOption =
        app.add_option("--exclude", options.exclude, "Skip the forms this generator also makes");
    auto* analyserOption =
        app.add_option("--analyser", options.analyser, "The analyser that checks each kept form");
    excludeOption->needs(analyserOption);
    analyserOption->needs(excludeOption);
    app.add_option("-o", options.output, "Write to this file instead of standard output");
    return tool::ParseCommandLine(app, argc, argv);
}

// The line being made, its parts kept for the counts of distinct forms and lemmas.
struct Line {
    std::string form, lemma, tags, text;

    void make() { text.assign(form).append(1, '\t').append(lemma).append(1, '\t').append(tags); }
};

// Writes each line once, to the file given with -o (replaced only once every line is
// written) or to standard output.
class LineWriter {
public:
    // False, said on standard error, when the output file cannot be opened.
    bool open(const std::string& outputPath) {
        if (!outputPath.empty()) {
            file.emplace(outputPath);
            if (!file->Open()) {
                std::fprintf(stderr, "lexicon-extract: cannot write %s: %s\n", outputPath.c_str(),
                             file->Error().c_str());
                return false;
            }
        }
        static char buffer[1 << 20];
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
        return true;
    }

    // Writes `line` unless it was written before; false when it was.
    bool write(Line& line) {
        if (!lines.insert(line.text)) {
            return false;
        }
        line.text.append(1, '\n');
        if (file) {
            failed = !file->Write(line.text) || failed;
        } else {
            std::fwrite(line.text.data(), 1, line.text.size(), stdout);
        }
        forms.insert(line.form);
        lemmas.insert(line.lemma);
        return true;
    }

    bool written(const std::string& text) const { return lines.contains(text); }

    // Ends the output; the exit status.
    int finish() {
        std::fprintf(stderr, "%zu distinct forms, %zu distinct lemmas\n", forms.size(),
                     lemmas.size());
        if (file) {
            if (failed || !file->Commit()) {
                std::fprintf(stderr, "lexicon-extract: %s\n", file->Error().c_str());
                return 1;
            }
            return 0;
        }
        return tool::FinishStandardOutput("lexicon-extract", 0);
    }

private:
    std::optional<CAtomicFile> file;
    bool failed = false;
    HashSet lines;
    StringSet forms;
    StringSet lemmas;
};

// Only surfaces that can be a word of a document; this also cuts the dates ("30.-/12.-/1989")
// of the numerals section, which alone would give a hundred million paths.
auto surfaceOut(const SymbolTable& symbols) {
    return [&symbols](const AttTransducer::Arc& arc) { return symbols.fitsWord(arc.out); };
}
auto surfaceIn(const SymbolTable& symbols) {
    return [&symbols](const AttTransducer::Arc& arc) { return symbols.fitsWord(arc.in); };
}

// Every line the generator makes.
Counts walkGenerator(const AttTransducer& generator, const SymbolTable& symbols, Line& line,
                     LineWriter& out) {
    Counts gen;
    generator.forEachPath(surfaceOut(symbols), [&](const std::vector<std::uint32_t>& in,
                                                   const std::vector<std::uint32_t>& outSyms) {
        ++gen.paths;
        Verdict v = splitAnalysis(symbols, in, line.lemma, line.tags);
        if (v == Verdict::ok) {
            v = joinSurface(symbols, outSyms, line.form);
        }
        if (v != Verdict::ok) {
            gen.count(v);
            return;
        }
        line.make();
        if (out.write(line)) {
            ++gen.written;
        } else {
            ++gen.repeated;
        }
    });
    return gen;
}

// The lines of the excluded generator, which the analyser's lines must not be.
HashSet linesOf(const AttTransducer& other, const SymbolTable& symbols, Line& line) {
    HashSet made;
    other.forEachPath(surfaceOut(symbols), [&](const std::vector<std::uint32_t>& ana,
                                               const std::vector<std::uint32_t>& surf) {
        if (joinSurface(symbols, surf, line.form) == Verdict::ok &&
            splitAnalysis(symbols, ana, line.lemma, line.tags) == Verdict::ok) {
            line.make();
            made.insert(line.text);
        }
    });
    return made;
}

// The analyser's lines that neither generator makes and that the generator accepts.
Counts walkAnalyser(const AttTransducer& analyser, const AttTransducer& generator,
                    const HashSet& excludedLines, const SymbolTable& symbols, Line& line,
                    LineWriter& out) {
    Counts an;
    analyser.forEachPath(surfaceIn(symbols), [&](const std::vector<std::uint32_t>& surf,
                                                 const std::vector<std::uint32_t>& ana) {
        ++an.paths;
        Verdict v = joinSurface(symbols, surf, line.form);
        if (v == Verdict::ok) {
            v = splitAnalysis(symbols, ana, line.lemma, line.tags);
        }
        if (v != Verdict::ok) {
            an.count(v);
            return;
        }
        line.make();
        if (out.written(line.text)) {
            ++an.known;
            return;
        }
        if (excludedLines.contains(line.text)) {
            ++an.excluded;
            return;
        }
        if (!generator.acceptsInput(ana)) {
            ++an.refused;
            return;
        }
        if (out.write(line)) {
            ++an.written;
        } else {
            ++an.repeated;
        }
    });
    return an;
}

int run(int argc, char** argv) {
    Options options;
    if (const auto status = parseOptions(argc, argv, options)) {
        return *status;
    }
    LineWriter out;
    if (!out.open(options.output)) {
        return 1;
    }
    SymbolTable symbols;
    Line line;
    AttTransducer generator;
    if (!readTransducer(options.generator.c_str(), symbols, generator)) {
        return 1;
    }
    report("generator", walkGenerator(generator, symbols, line, out));

    if (!options.analyser.empty()) {
        HashSet excludedLines;
        {
            AttTransducer other;
            if (!readTransducer(options.exclude.c_str(), symbols, other)) {
                return 1;
            }
            excludedLines = linesOf(other, symbols, line);
        }
        AttTransducer analyser;
        if (!readTransducer(options.analyser.c_str(), symbols, analyser)) {
            return 1;
        }
        report("analyser", walkAnalyser(analyser, generator, excludedLines, symbols, line, out));
    }
    return out.finish();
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
