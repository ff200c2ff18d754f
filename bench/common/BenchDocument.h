// The documents the document benchmarks share, and the bare SAX pass they compare with.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

struct CSentences {
    std::vector<std::string> lines;
    bool real = false; // the hr_text sentences, not the two made-up ones
};

// The hr_text sentences of `sharedDir`, or two made-up sentences when they are absent.
CSentences LoadSentences(const std::string& sharedDir);

// The sentences in paragraphs of two styles up to 1 MB (or `bytes`), the style table at the
// end.
void WriteMegabyteDocument(const std::vector<std::string>& sentences, const std::string& path,
                           std::size_t bytes = std::size_t{1} << 20);

// Every `step`-th distinct word form of the real lexicon's source
// (lexicon/hr_lexicon.tsv.gz under `sharedDir`), UTF-8; none when it is absent.
std::vector<std::string> LexiconForms(const std::string& sharedDir, std::size_t step);

// A document whose vocabulary grows with it as a real corpus's does, unlike the repeated
// sentences: every sentence once, then the sentences again and again with every other
// lower-case word replaced by a form drawn (fixed seed) from `forms`, in the paragraphs and
// styles of WriteMegabyteDocument, up to `bytes`.
void WriteVocabularyRichDocument(const std::vector<std::string>& sentences,
                                 const std::vector<std::string>& forms, const std::string& path,
                                 std::size_t bytes = std::size_t{1} << 20);

// libxml2's SAX2 parse of `path` with empty handlers: the least any reader of it does.
void BareSaxPass(const std::string& path);

} // namespace bench
