/*
 * Turns the command line into one call: each verb gets a subcommand, an options struct that the
 * parser fills and a function in verbs that runs it. The Add helpers bind the options that several
 * verbs share. The structs are locals of main because the parser and the functions hold references
 * to them until the run is over. A mistyped verb is caught before parsing; afterwards the function
 * of the parsed verb runs, and an exception from it becomes a message and an exit code.
 */
#include "cmdline/CommandLine.h"
#include "tools/lumo-cli/Cli.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <limits>
#include <map>

namespace {

// Printed after an unknown verb or a usage error and handed to the parser as well. It is written
// by hand, so an option added in main has to be added here too.
const char* const usage =
    "usage: lumo-cli VERB ARGS...\n"
    "  tree DB [--lang hr|en] [--uf] [--depth N]\n"
    "  search DB TEXT [--lang hr|en] [--show-id] [--uf]\n"
    "  entry DB REF [--lang hr|en]\n"
    "  forms DOC [--lexicon FILE]\n"
    "  lemmas DOC [--lexicon FILE]\n"
    "  find DOC (--form WORD [--case] | --lemma PATTERN) [--lexicon FILE]\n"
    "  rtf DOC [--lexicon FILE] [--grey | --lemmas | --form WORD | --lemma PATTERN] [-o FILE]\n"
    "  suggest DOC DB [--lexicon FILE] [--lang hr|en] [--top N] [--explain]\n"
    "  occurrences DOC DB ID [--lexicon FILE] [--lang hr|en] [--explain]\n"
    "  record DOC DB [--choose ID...] [--reject ID...] [--clear ID...] [--lang hr|en]\n"
    "  export DB DOC|FOLDER... [--format csv|tsv|jsonl] [-o FILE] [--lang hr|en]\n"
    "  batch DB DOC|FOLDER|-... [--lexicon FILE] [--lang hr|en] [--top N]\n"
    "        [--format csv|tsv|jsonl] [-j N]\n"
    "  --help, --version\n"
    "DB is a CDS/ISIS database (.xrf/.mst), an XML thesaurus or a .xml.gz file. The lexicon\n"
    "defaults to vjesnik-ucenje.kelda-2.0-1-ea.bin.gz in the working directory. Output is\n"
    "UTF-8, one record per line, fields separated by a TAB; rtf writes CP1250 RTF.\n"
    "\"--\" ends the options: what follows is taken as it stands (a TEXT starting with \"-\").\n";

// Positional arguments are filled in the order they are added, so a verb that calls this first
// takes DB before its own arguments. The references kept here are written during parsing, so
// options must still exist then.
void AddThesaurusOptions(CLI::App& verb, cli::ThesaurusOptions& options, bool uf) {
    verb.add_option("DB", options.database, "Thesaurus database")->required();
    // The comparison gives 1 for en and 0 for hr; IsMember turns other values away, so 0 cannot
    // come from a misspelt language. Without --lang the struct keeps its initial value.
    verb.add_option_function<std::string>(
            "--lang", [&options](const std::string& lang) { options.language = lang == "en"; },
            "Language of the texts")
        ->check(CLI::IsMember({"hr", "en"}));
    if (uf) {
        verb.add_flag("--uf", options.showUF, "Show non-descriptors too");
    }
}

void AddDocumentOptions(CLI::App& verb, cli::DocumentOptions& options) {
    verb.add_option("DOC", options.document, "XML document")->required();
    verb.add_option("--lexicon", options.lexicon, "Lexicon file");
}

void AddLanguage(CLI::App& verb, int32_t& language) {
    verb.add_option_function<std::string>(
            "--lang", [&language](const std::string& lang) { language = lang == "en"; },
            "Language of the terms")
        ->check(CLI::IsMember({"hr", "en"}));
}

void AddFormat(CLI::App& verb, std::string& format) {
    verb.add_option("--format", format, "Output format")
        ->check(CLI::IsMember({"csv", "tsv", "jsonl"}));
}

// DOC comes from AddDocumentOptions, which has to run before DB is added: these verbs take the
// document first and the thesaurus second.
void AddMatchOptions(CLI::App& verb, cli::MatchOptions& options) {
    AddDocumentOptions(verb, options);
    verb.add_option("DB", options.database, "Thesaurus database")->required();
    verb.add_option_function<std::string>(
            "--lang", [&options](const std::string& lang) { options.language = lang == "en"; },
            "Language of the terms")
        ->check(CLI::IsMember({"hr", "en"}));
    verb.add_flag("--explain", options.explain, "Add how each match was made");
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app("The core of Lumo without the windows.", "lumo-cli");
    tool::AddVersionFlag(app);
    // Exactly one verb must be given. The lookup at the end of main relies on this when it takes
    // the front of the parsed subcommands.
    app.require_subcommand(1);
    // Keyed by the pointer that add_subcommand returns, which is the same one get_subcommands
    // gives back after parsing.
    std::map<CLI::App*, std::function<int()>> verbs;

    cli::TreeOptions tree;
    CLI::App* verb = app.add_subcommand("tree", "The hierarchy: depth, ref, kind, level, caption");
    AddThesaurusOptions(*verb, tree, true);
    verb->add_option("--depth", tree.maxDepth, "Levels to print")
        ->check(CLI::Range(0, std::numeric_limits<int32_t>::max()));
    // Runs after parsing, so it must capture the struct by reference; a copy taken here would hold
    // the defaults.
    verbs[verb] = [&] { return cli::RunTree(tree); };

    cli::SearchOptions search;
    verb = app.add_subcommand("search", "Search as you type: position, id, kind, text");
    AddThesaurusOptions(*verb, search, true);
    verb->add_option("TEXT", search.text, "Text typed in the search box")->required();
    verb->add_flag("--show-id", search.showId, "Show the Ids");
    verbs[verb] = [&] { return cli::RunSearch(search); };

    cli::EntryOptions entry;
    verb = app.add_subcommand("entry", "The hint's lines: id, text");
    // With false, --uf is not added, and the parser refuses it for this verb.
    AddThesaurusOptions(*verb, entry, false);
    verb->add_option("REF", entry.ref, "Record reference")->required();
    verbs[verb] = [&] { return cli::RunEntry(entry); };

    cli::DocumentOptions forms;
    verb = app.add_subcommand("forms", "Word forms and counts");
    AddDocumentOptions(*verb, forms);
    verbs[verb] = [&] { return cli::RunForms(forms); };

    cli::DocumentOptions lemmas;
    verb = app.add_subcommand("lemmas", "Lemmas: display, pattern, count");
    AddDocumentOptions(*verb, lemmas);
    verbs[verb] = [&] { return cli::RunLemmas(lemmas); };

    cli::FindOptions find;
    verb = app.add_subcommand("find", "Every match \"find next\" visits: position, word");
    AddDocumentOptions(*verb, find);
    CLI::Option_group* searched = verb->add_option_group("searched", "What is searched");
    CLI::Option* form = searched->add_option("--form", find.form, "Word form");
    searched->add_option("--lemma", find.lemma, "Lemma pattern");
    // Exactly one of --form and --lemma: giving neither is refused, as is giving both.
    searched->require_option(1);
    // Tied to --form, so --case together with --lemma is a usage error instead of being silently
    // ignored.
    verb->add_flag("--case", find.caseSensitive, "Letter case counts")->needs(form);
    verbs[verb] = [&] { return cli::RunFind(find); };

    cli::RtfOptions rtf;
    verb = app.add_subcommand("rtf", "The document as the window shows it, as RTF");
    AddDocumentOptions(*verb, rtf);
    verb->add_option("-o", rtf.output, "Output file (default: standard output)");
    CLI::Option_group* mode = verb->add_option_group("mode", "Display mode");
    mode->add_flag("--grey", rtf.grey, "Grey the unknown words");
    mode->add_flag("--lemmas", rtf.lemmas, "Mark the lemmas");
    mode->add_option("--form", rtf.form, "Highlight a word form");
    mode->add_option("--lemma", rtf.lemma, "Highlight a lemma");
    // At most one display mode; with none of them the fields of rtf keep their defaults.
    mode->require_option(0, 1);
    verbs[verb] = [&] { return cli::RunRtf(rtf); };

    cli::SuggestOptions suggest;
    verb =
        app.add_subcommand("suggest", "Descriptors of the document: rank, id, count, score, term");
    AddMatchOptions(*verb, suggest);
    // Zero is accepted, negative numbers are refused by the range check before the verb runs.
    verb->add_option("--top", suggest.top, "Candidates to print")
        ->check(CLI::Range(0, std::numeric_limits<int32_t>::max()));
    verbs[verb] = [&] { return cli::RunSuggest(suggest); };

    cli::OccurrencesOptions occurrences;
    verb = app.add_subcommand("occurrences",
                              "Where a descriptor occurs: position, found, matched, context");
    AddMatchOptions(*verb, occurrences);
    verb->add_option("ID", occurrences.id, "Record Id or UF reference")->required();
    verbs[verb] = [&] { return cli::RunOccurrences(occurrences); };

    cli::RecordOptions record;
    verb = app.add_subcommand("record", "Choose and reject descriptors: id, state, term, notes");
    verb->add_option("DOC", record.document, "XML document")->required();
    verb->add_option("DB", record.database, "Thesaurus database")->required();
    AddLanguage(*verb, record.language);
    // One value or more, with -1 for no upper limit, so "--choose 12 15" passes both values. The
    // option without a value is an error.
    verb->add_option("--choose", record.choose, "Descriptors chosen")->expected(1, -1);
    verb->add_option("--reject", record.reject, "Candidates rejected")->expected(1, -1);
    verb->add_option("--clear", record.clear, "Decisions taken back")->expected(1, -1);
    verbs[verb] = [&] { return cli::RunRecord(record); };

    cli::ExportOptions exported;
    verb = app.add_subcommand("export",
                              "Chosen descriptors: document, id, term, microthesaurus, field");
    verb->add_option("DB", exported.database, "Thesaurus database")->required();
    // Added after DB, so the first argument is the database and those after it are documents:
    // "export a.xrf b.xml c.xml" reads b.xml and c.xml against a.xrf.
    verb->add_option("DOC", exported.documents, "Documents and folders")->required();
    AddLanguage(*verb, exported.language);
    AddFormat(*verb, exported.format);
    verb->add_option("-o", exported.output, "Output file (default: standard output)");
    verbs[verb] = [&] { return cli::RunExport(exported); };

    cli::BatchOptions batch;
    verb = app.add_subcommand("batch", "Suggestions of many documents: document, then as suggest");
    verb->add_option("DB", batch.database, "Thesaurus database")->required();
    verb->add_option("DOC", batch.documents, "Documents, folders, - for names on stdin")
        ->required();
    verb->add_option("--lexicon", batch.lexicon, "Lexicon file");
    AddLanguage(*verb, batch.language);
    AddFormat(*verb, batch.format);
    verb->add_option("--top", batch.top, "Candidates per document")
        ->check(CLI::Range(0, std::numeric_limits<int32_t>::max()));
    // The range applies to a number that is typed, so "-j 0" is refused; leaving the option out
    // keeps the default in batch.jobs.
    verb->add_option("-j", batch.jobs, "Documents worked at once (default: one per processor)")
        ->check(CLI::Range(1, 1024));
    verbs[verb] = [&] { return cli::RunBatch(batch); };

    // Without this, a mistyped verb would only be reported as a missing one.
    const auto isVerb = [&app](const char* name) {
        // Called with a filter, get_subcommands looks through all defined verbs; without one it
        // would list just those already parsed, and none are at this point.
        const auto all = app.get_subcommands([](const CLI::App*) { return true; });
        return std::any_of(all.begin(), all.end(),
                           [name](const CLI::App* v) { return v->get_name() == name; });
    };
    // A first argument that starts with a dash, such as --help, is left to the parser.
    if (argc > 1 && argv[1][0] != '-' && !isVerb(argv[1])) {
        std::fprintf(stderr, "lumo-cli: unknown verb \"%s\"\n%s", argv[1], usage);
        return tool::kUsageExit;
    }
    // A status means the run ends here with that exit code; an empty one means the options are
    // filled and the verb can run.
    if (const auto status = tool::ParseCommandLine(app, argc, argv, usage)) {
        return *status;
    }
    try {
        // The verb runs first, since its result is an argument of FinishStandardOutput.
        return tool::FinishStandardOutput("lumo-cli", verbs.at(app.get_subcommands().front())());
    } catch (const cli::UsageError& e) {
        // The verb itself found the arguments wrong: the usage text follows the message, and the
        // exit code is that of an unknown verb.
        std::fprintf(stderr, "lumo-cli: %s\n%s", e.what(), usage);
        return tool::kUsageExit;
    } catch (const cli::InputError& e) {
        // The arguments were well formed but the input was not usable, so the usage text would not
        // help and is left out.
        std::fprintf(stderr, "lumo-cli: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumo-cli: %s\n", e.what());
        return 1;
    }
}
