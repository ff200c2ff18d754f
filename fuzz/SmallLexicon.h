#pragma once

#include "fuzz/FuzzSupport.h"
#include "morphology/LexiconBuilder.h"
#include "morphology/Popuni.h"

#include <string>

namespace fuzz {

// The lexicon built once from the tests' small word list, for the targets that read documents.
inline const CPopuni& SmallLexicon() {
    static const std::string path = [] {
        std::string built = PathFor("lexicon.bin.gz");
        BuildLexicon(LUMO_FUZZ_TESTS_DIR "/data/lexicon-small.tsv", built, {});
        return built;
    }();
    static const CPopuni loaded(path.c_str(), nullptr);
    return loaded;
}

} // namespace fuzz
