/*
 * Makes the input documents and word lists for the document benchmarks, and holds the bare parser
 * pass they are compared with. Both document writers go through one paragraph writer, which asks a
 * callback for the text of paragraph i, so the two kinds of document differ in wording but not in
 * markup. Escaping happens in that shared writer, so callbacks hand over plain text. The same
 * inputs give the same bytes on each run.
 */
#include "bench/common/BenchDocument.h"

#include <libxml/parser.h>

#include "util/Gzip.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace bench {

CSentences LoadSentences(const std::string& sharedDir) {
    CSentences s;
    std::ifstream in(sharedDir + "/hr_text/hr_set-dev_sentences.txt");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            s.lines.push_back(line);
        }
    }
    // Taken before the fallback fills the list, since afterwards it could no longer be told apart.
    // A missing file and one with only blank lines both end in the fallback, so the list returned
    // is never empty, and the writers can take indexes modulo its size.
    s.real = !s.lines.empty();
    if (!s.real) {
        s.lines = {"Vlada je donijela novi zakon o knjigama i kućama.",
                   "Pišem pisma, čitam knjige; dobar dan & doviđenja!"};
    }
    return s;
}

namespace {

// Replacing & and < is enough because the result is put only into element content, never into an
// attribute value.
std::string Escaped(const std::string& text) {
    std::string esc;
    for (const char c : text) {
        esc += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
    }
    return esc;
}

// Paragraphs from `next(i)` up to `bytes`, in two styles, the style table at the end.
template <class Next> void WriteParagraphs(const std::string& path, std::size_t bytes, Next next) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc>\n";
    // The size is checked before a paragraph is added, so the file ends past `bytes` by up to one
    // paragraph plus the style table. Paragraphs 0, 7, 14 and so on get style 2.
    for (std::size_t i = 0; xml.size() < bytes; ++i) {
        xml += "<p styleNum=\"" + std::string(i % 7 == 0 ? "2" : "1") + "\">" + Escaped(next(i)) +
               "</p>\n";
    }
    xml += "<styles><class><fontSize>12</fontSize><align>justify</align><htmlTag>p</htmlTag>"
           "</class><class num=\"2\"><fontSize>16</fontSize><htmlTag>h1</htmlTag></class>"
           "</styles></doc>";
    std::ofstream(path, std::ios::binary) << xml;
}

} // namespace

void WriteMegabyteDocument(const std::vector<std::string>& sentences, const std::string& path,
                           std::size_t bytes) {
    WriteParagraphs(path, bytes,
                    [&sentences](std::size_t i) { return sentences[i % sentences.size()]; });
}

std::vector<std::string> LexiconForms(const std::string& sharedDir, std::size_t step) {
    std::vector<std::string> forms;
    CGzipReader in;
    if (!in.Open(sharedDir + "/lexicon/hr_lexicon.tsv.gz")) {
        return forms;
    }
    // Holds the line that a chunk boundary cut in two until the next chunk completes it.
    std::string pending;
    std::string last;
    std::size_t distinct = 0;
    std::vector<char> chunk(1u << 20);
    for (int64_t got; (got = in.Read(chunk.data(), chunk.size())) > 0;) {
        pending.append(chunk.data(), static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::size_t tab = pending.find('\t', start);
            // On a line without a tab, `tab` is npos or lies in a later line; the smaller of the
            // two positions then makes the whole line the form.
            const std::string form = pending.substr(start, std::min(tab, end) - start);
            // The lines are sorted by form: a new form differs from the line before.
            if (form != last) {
                // With a step of 16 this keeps distinct forms 0, 16, 32 and so on; `step` must not
                // be 0.
                if (distinct++ % step == 0) {
                    forms.push_back(form);
                }
                last = form;
            }
        }
        pending.erase(0, start);
    }
    return forms;
}

void WriteVocabularyRichDocument(const std::vector<std::string>& sentences,
                                 const std::vector<std::string>& forms, const std::string& path,
                                 std::size_t bytes) {
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto draw = [&seed](std::size_t n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of a generator modulo a power of two repeat with short periods, so the
        // index is drawn from the high ones.
        return static_cast<std::size_t>((seed >> 33) % n);
    };
    WriteParagraphs(path, bytes, [&](std::size_t i) {
        const std::string& sentence = sentences[i % sentences.size()];
        if (i < sentences.size() || forms.empty()) {
            return sentence;
        }
        std::string out;
        bool replace = false;
        for (std::size_t k = 0; k < sentence.size();) {
            const auto c = static_cast<unsigned char>(sentence[k]);
            // Bytes from 0x80 up count as letters, which keeps a multi-byte UTF-8 letter inside
            // its word.
            if (!(std::isalpha(c) || c >= 0x80)) {
                out += sentence[k++];
                continue;
            }
            std::size_t end = k;
            while (end < sentence.size() &&
                   (std::isalpha(static_cast<unsigned char>(sentence[end])) ||
                    static_cast<unsigned char>(sentence[end]) >= 0x80)) {
                ++end;
            }
            // The turn passes with each word, replaced or not. In "Vlada je donijela novi zakon"
            // the turns fall on words 1, 3 and 5: "Vlada" stays for its capital, while "donijela"
            // and "zakon" are replaced.
            replace = !replace;
            if (replace && std::islower(c)) {
                out += forms[draw(forms.size())];
            } else {
                out.append(sentence, k, end - k);
            }
            k = end;
        }
        return out;
    });
}

void BareSaxPass(const std::string& path) {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    // The value 1, rather than XML_SAX2_MAGIC, makes libxml2 call startElement and endElement
    // instead of their namespace-aware counterparts. Handlers left null by the memset are skipped.
    sax.initialized = 1;
    sax.startElement = [](void*, const xmlChar*, const xmlChar**) {};
    sax.endElement = [](void*, const xmlChar*) {};
    sax.characters = [](void*, const xmlChar*, int) {};
    xmlSAXUserParseFile(&sax, nullptr, path.c_str());
}

} // namespace bench
