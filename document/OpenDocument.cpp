#include "document/OpenDocument.h"

COpenDocument::COpenDocument(const CPopuni& lexicon, const std::string& rtfFileName)
    : xmlTree(styles, lexicon), rtfWriter(rtfFileName, styles, dictionary) {}

COpenDocument::COpenDocument(const std::string& fileName, const CPopuni& lexicon,
                             const std::string& rtfFileName)
    : styles(fileName), xmlTree(styles, lexicon), rtfWriter(rtfFileName, styles, dictionary) {}

std::unique_ptr<COpenDocument> COpenDocument::open(const std::string& fileName,
                                                   const CPopuni& lexicon,
                                                   const std::string& rtfFileName) {
    // One pass reads the body and the style table at its end.
    std::unique_ptr<COpenDocument> document(new COpenDocument(lexicon, rtfFileName));
    if (!document->xmlTree.parseWithStyles(fileName, document->dictionary, document->styles)) {
        document.reset(new COpenDocument(fileName, lexicon, rtfFileName));
        document->xmlTree.parse(fileName, document->dictionary);
    }
    // A document read whole whose style table was not would show without its styles.
    if (!document->styles.readProblem().empty()) {
        throw CXmlTree::xRefused(
            "tablica stilova ne može se pročitati cijela (" + document->styles.readProblem() + ").",
            "its style table cannot be read whole (" + document->styles.readProblem() + ")");
    }
    return document;
}
