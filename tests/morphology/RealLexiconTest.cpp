// The lexicon built from the real-scale word list beside the repository: the ctest fixture
// morphology_real_lexicon builds it with lexicon-build (skipped when the list is absent).
#include "morphology/Popuni.h"
#include "text/StringUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(RealLexicon, LoadsAndFindsAFrequentForm) {
    const std::string built = LUMO_REAL_LEXICON;
    if (!std::filesystem::exists(built)) {
        GTEST_SKIP() << "no real-scale word list, so no lexicon at " << built;
    }
    CPopuni lex(built.c_str(), nullptr);
    EXPECT_GT(lex.formCount(), 1000000u);
    CStringUtils::CStringConverter toIso("UTF-8", "ISO-8859-2");
    CPodaci r;
    EXPECT_TRUE(lex.lookup(toIso.Convert("Kuća"), r));
    EXPECT_EQ(r.word, toIso.Convert("kuća"));
    EXPECT_FALSE(r.lemmas.empty());
}

} // namespace
