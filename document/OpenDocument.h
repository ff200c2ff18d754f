#pragma once

#include <memory>
#include <string>

#include "document/Commands.h"
#include "document/RtfTraversal.h"
#include "document/XmlTree.h"
#include "morphology/Dict.h"

class CPopuni;

// A document read with everything that shows it: its dictionary, its style table, its tree
// (every word looked up in the lexicon) and its RTF writer, made in that order. The writer
// and the tree refer to the table and the dictionary, and are destroyed before them.
//
// open() builds a whole new document aside, so a file that cannot be read leaves whatever
// the caller shows untouched: it swaps the new one in only when it gets one.
class COpenDocument {
public:
    // Reads `fileName`; the writer writes to `rtfFileName` when it runs. `lexicon` must
    // outlive the document. Throws CXmlTree::xError (with its cause) when the document
    // cannot be read, or its style table cannot be read whole.
    static std::unique_ptr<COpenDocument> open(const std::string& fileName, const CPopuni& lexicon,
                                               const std::string& rtfFileName);

    COpenDocument(const COpenDocument&) = delete;
    COpenDocument& operator=(const COpenDocument&) = delete;

    const CDict& dict() const { return dictionary; }
    const Commands& commands() const { return styles; }
    const CXmlTree& tree() const { return xmlTree; }
    CRtfTraversal& writer() { return rtfWriter; }
    const CRtfTraversal& writer() const { return rtfWriter; }

    // Writes the RTF file in `mode` (render(): in the writer's current mode). Throws
    // CRtfTraversal::WriteException.
    void render() { rtfWriter.run(xmlTree, dictionary); }
    void render(CRtfTraversal::Mode mode) {
        rtfWriter.render(xmlTree, dictionary, std::move(mode));
    }

private:
    // The style table still empty, for parseWithStyles.
    COpenDocument(const CPopuni& lexicon, const std::string& rtfFileName);
    COpenDocument(const std::string& fileName, const CPopuni& lexicon,
                  const std::string& rtfFileName);

    CDict dictionary;
    Commands styles;
    CXmlTree xmlTree;
    CRtfTraversal rtfWriter;
};
