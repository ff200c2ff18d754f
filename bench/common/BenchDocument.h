// The 1 MB document the document benchmarks share, and the bare SAX pass they compare with.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct CSentences {
    std::vector<std::string> lines;
    bool real = false; // the hr_text sentences, not the two made-up ones
};

// The hr_text sentences of `sharedDir`, or two made-up sentences when they are absent.
CSentences LoadSentences(const std::string& sharedDir);

// The sentences in paragraphs of two styles up to 1 MB, the style table at the end.
void WriteMegabyteDocument(const std::vector<std::string>& sentences, const std::string& path);
// The same up to `bytes`.
void WriteDocumentOfSize(const std::vector<std::string>& sentences, const std::string& path,
                         std::size_t bytes);

// libxml2's SAX2 parse of `path` with empty handlers: the least any reader of it does.
void BareSaxPass(const std::string& path);

} // namespace bench
