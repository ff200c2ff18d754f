#include "tools/lumo-cli/Cli.h"

#include <cstring>
#include <exception>
#include <map>

namespace {

const char* const usage =
    "usage: lumo-cli VERB ARGS...\n"
    "  tree DB [--lang hr|en] [--uf] [--depth N]\n"
    "  search DB TEXT [--lang hr|en] [--show-id] [--uf]\n"
    "  entry DB REF [--lang hr|en]\n"
    "  forms DOC [--lexicon FILE]\n"
    "  lemmas DOC [--lexicon FILE]\n"
    "  find DOC (--form WORD [--case] | --lemma PATTERN) [--lexicon FILE]\n"
    "  rtf DOC [--lexicon FILE] [--grey | --lemmas | --form WORD | --lemma PATTERN] [-o FILE]\n"
    "DB is a CDS/ISIS database (.xrf/.mst), an XML thesaurus or a .xml.gz file. The lexicon\n"
    "defaults to vjesnik-ucenje.kelda-2.0-1-ea.bin.gz in the working directory. Output is\n"
    "UTF-8, one record per line, fields separated by a TAB; rtf writes CP1250 RTF.\n";

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    const std::map<std::string, int (*)(cli::Args&)> verbs = {
        {"tree", cli::RunTree},   {"search", cli::RunSearch}, {"entry", cli::RunEntry},
        {"forms", cli::RunForms}, {"lemmas", cli::RunLemmas}, {"find", cli::RunFind},
        {"rtf", cli::RunRtf},
    };
    try {
        if (args.empty()) {
            throw cli::UsageError("no verb given");
        }
        auto verb = verbs.find(args[0]);
        if (verb == verbs.end()) {
            throw cli::UsageError("unknown verb \"" + args[0] + "\"");
        }
        cli::Args rest(std::vector<std::string>(args.begin() + 1, args.end()));
        if (rest.Has("--help")) {
            std::fputs(usage, stdout);
            return 0;
        }
        return verb->second(rest);
    } catch (const cli::UsageError& e) {
        std::fprintf(stderr, "lumo-cli: %s\n%s", e.what(), usage);
        return 2;
    } catch (const cli::InputError& e) {
        std::fprintf(stderr, "lumo-cli: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumo-cli: %s\n", e.what());
        return 1;
    }
}
