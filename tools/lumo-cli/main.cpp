#include <cstdio>
#include <cstring>

namespace {

const char* const usage =
    "usage: lumo-cli VERB ARGS...\n"
    "  tree DB [--lang hr|en] [--uf] [--depth N]\n"
    "  search DB TEXT [--lang hr|en] [--show-id] [--uf]\n"
    "  entry DB REF [--lang hr|en]\n"
    "  forms DOC [--lexicon FILE]\n"
    "  lemmas DOC [--lexicon FILE]\n"
    "  find DOC (--form WORD [--case] | --lemma PATTERN) [--lexicon FILE]\n"
    "  rtf DOC [--lexicon FILE] [--grey | --lemmas | --form WORD | --lemma PATTERN] [-o FILE]\n";

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    std::fputs(usage, stderr);
    return 2;
}
