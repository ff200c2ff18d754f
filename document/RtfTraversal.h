#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/XmlTree.h"
#include "text/StringUtils.h"

class Commands;
class CDict;

// Writes a document tree as an RTF file in CP1250, in one of its display modes (Mode).
// Colour 1 greys text, colour 2 is the highlight background.
//
// View characters. Besides the file, a run records where each token lands in the text that a
// reader of the produced RTF shows (its plain text). Counted, from 0 at the start of the body:
//   - every \par is one character (a paragraph separator, as one block break in a rich-text
//     view's plain text), including the \par that opens the first styled paragraph;
//   - every byte of document text is one character, except CR and LF, which RTF ignores
//     (they count zero); an escaped \{ \} \\ is one character;
//   - control words (\highlight2, \cf1, \fs22, \qc ...) and their delimiting space count zero.
// viewPositions() lists every token node (word or separator) with the view character of its
// first byte, in document order.
class CRtfTraversal : public CTreeTraversal {
public:
    // The RTF file cannot be created, written or put in place. The previous file, if any,
    // is left as it was.
    class WriteException : public std::exception {
    public:
        WriteException() = default;
        explicit WriteException(std::string why) : reason_(std::move(why)) {}
        const char* what() const noexcept override;
        // As the system gave it ("write error: No space left on device").
        const std::string& reason() const { return reason_; }

    private:
        std::string reason_;
    };

    // What the text shows besides itself: the mode and what it needs.
    struct Mode {
        enum Kind : uint8_t {
            plain,
            greyStopWords,  // words the lexicon does not know and all separators grey
            markLemmas,     // the part of each known word it shares with its first lemma
            highlightForm,  // the known words of one word form
            highlightLemma, // the known words of one lemma or lemma pattern
            highlightRuns,  // runs of words
        };
        Kind kind = plain;
        // highlightForm: the lower-cased word form; highlightLemma: the lemma or lemma pattern
        // ("kuć{a|e}"); ISO-8859-2.
        std::string word;
        // highlightRuns: tree positions [first, second) of runs, in document order and apart;
        // every token that begins inside a run is highlighted, the separators between its
        // words too.
        std::vector<std::pair<int32_t, int32_t>> runs;

        static Mode grey() { return {greyStopWords, {}, {}}; }
        static Mode lemmas() { return {markLemmas, {}, {}}; }
        static Mode form(std::string form) { return {highlightForm, std::move(form), {}}; }
        static Mode lemma(std::string lemma) { return {highlightLemma, std::move(lemma), {}}; }
        static Mode spans(std::vector<std::pair<int32_t, int32_t>> runs) {
            return {highlightRuns, {}, std::move(runs)};
        }
        bool operator==(const Mode&) const = default;
    };

    // The colours of the file's colour table, for views that mark text as the file does.
    struct Rgb {
        int red, green, blue;
    };
    static constexpr Rgb greyColour{240, 240, 240};
    static constexpr Rgb highlightColour{248, 133, 136};

    CRtfTraversal(std::string fileName, const Commands& commands, const CDict& dict);

    // Writes the file in `mode`, which stays the writer's mode for later runs.
    void render(const CXmlTree& tree, const CDict& dict, Mode mode);
    const Mode& mode() const { return current; }

    // run(tree, dict) (from CTreeTraversal) builds the RTF in the current mode and replaces the
    // file with a new one (written to a fresh temporary file, then renamed over the old; a
    // planted link is never followed). Throws WriteException when that fails.

    // The CP1250 bytes of the last run.
    const std::string& rtf() const { return converted; }

    using ViewPosition = std::pair<const CXmlTree::CNode*, int32_t>;
    const std::vector<ViewPosition>& viewPositions() const { return positions; }
    // View character where `node` begins, or -1 when the last run wrote no such token node.
    int32_t viewOffsetOf(const CXmlTree::CNode* node) const;
    // View characters [first, second) of the tokens that begin in tree positions [from, to),
    // or {-1, -1} when the last run wrote none.
    std::pair<int32_t, int32_t> viewSpan(int32_t from, int32_t to) const;
    // The tree position from which CXmlTree::find continues after view character
    // `viewOffset`: that of the first token that begins at or after it (past the end of the
    // document when none does).
    int32_t treePositionAt(int32_t viewOffset) const;

protected:
    void begin() override;
    void enter(const CXmlTree::CData& data) override;
    void leave(const CXmlTree::CData& data) override;
    void end() override;

private:
    void control(const char* word);       // a control word that needs a delimiter before text
    void controlSpaced(const char* word); // a control word written with its delimiting space
    void text(std::string_view t, std::size_t from = 0, std::size_t to = std::string_view::npos);
    // text() for a word token, whose bytes need no escape.
    void word(std::string_view t, std::size_t from = 0, std::size_t to = std::string_view::npos);
    void paragraph();
    bool inHighlightedRun(int32_t position);
    void knownWord(const CXmlTree::CData& data, const CXmlTree::CNode* node);

    std::string fileName;
    Mode current;
    const Commands* commands;
    const CDict* dict;
    CStringUtils::CStringConverter toCp1250;
    std::string output;
    std::string converted;
    bool needDelimiter = false;
    int32_t viewCount = 0;
    int64_t endPosition = 0;
    std::vector<ViewPosition> positions;
    std::size_t nextRun = 0; // the first run that does not end before the current token
};
