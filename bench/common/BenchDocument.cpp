#include "bench/common/BenchDocument.h"

#include <libxml/parser.h>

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
    s.real = !s.lines.empty();
    if (!s.real) {
        s.lines = {"Vlada je donijela novi zakon o knjigama i kućama.",
                   "Pišem pisma, čitam knjige; dobar dan & doviđenja!"};
    }
    return s;
}

void WriteMegabyteDocument(const std::vector<std::string>& sentences, const std::string& path) {
    WriteDocumentOfSize(sentences, path, std::size_t{1} << 20);
}

void WriteDocumentOfSize(const std::vector<std::string>& sentences, const std::string& path,
                         std::size_t bytes) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc>\n";
    xml.reserve(bytes + 4096);
    for (std::size_t i = 0; xml.size() < bytes; ++i) {
        std::string esc;
        for (const char c : sentences[i % sentences.size()]) {
            esc += c == '&'   ? std::string("&amp;")
                   : c == '<' ? std::string("&lt;")
                              : std::string(1, c);
        }
        xml += "<p styleNum=\"" + std::string(i % 7 == 0 ? "2" : "1") + "\">" + esc + "</p>\n";
    }
    xml += "<styles><class><fontSize>12</fontSize><align>justify</align><htmlTag>p</htmlTag>"
           "</class><class num=\"2\"><fontSize>16</fontSize><htmlTag>h1</htmlTag></class>"
           "</styles></doc>";
    std::ofstream(path, std::ios::binary) << xml;
}

void BareSaxPass(const std::string& path) {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = 1;
    sax.startElement = [](void*, const xmlChar*, const xmlChar**) {};
    sax.endElement = [](void*, const xmlChar*) {};
    sax.characters = [](void*, const xmlChar*, int) {};
    xmlSAXUserParseFile(&sax, nullptr, path.c_str());
}

} // namespace bench
