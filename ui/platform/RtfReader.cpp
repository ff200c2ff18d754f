#include "ui/platform/RtfReader.h"

#include "ui/platform/DisplayText.h"
#include "util/ParseInteger.h"

#include <QColor>
#include <QList>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int maxGroupDepth = 1000;
constexpr std::size_t maxBlockFormats = 64;
constexpr double twipsPerPixel = 15.0; // 1440 twips per inch at 96 pixels per inch

enum class Destination { Text, ColorTable, Skip };

struct CharProps {
    int fontSize = -1; // half-points; -1: the view's own font
    int color = 0;     // index into the colour table; 0: automatic
    int highlight = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
};

// What the document's own character formats hold.
bool sameShape(const CharProps& a, const CharProps& b) {
    return a.fontSize == b.fontSize && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline && a.strike == b.strike;
}

// What is laid over the blocks.
bool sameColours(const CharProps& a, const CharProps& b) {
    return a.color == b.color && a.highlight == b.highlight;
}

struct ParaProps {
    int left = 0; // twips
    int right = 0;
    int firstIndent = 0;
    int before = 0;
    int after = 0;
    Qt::Alignment align = Qt::AlignLeft;
};

bool sameParagraph(const ParaProps& a, const ParaProps& b) {
    return a.left == b.left && a.right == b.right && a.firstIndent == b.firstIndent &&
           a.before == b.before && a.after == b.after && a.align == b.align;
}

struct State {
    CharProps chars;
    ParaProps para;
    Destination destination = Destination::Text;
    int unicodeSkip = 1;
};

enum class Word {
    Unknown,
    ColorTable,
    Red,
    Green,
    Blue,
    Par,
    Line,
    Tab,
    Pard,
    Li,
    Ri,
    Fi,
    Sb,
    Sa,
    Ql,
    Qc,
    Qr,
    Qj,
    Plain,
    Fs,
    Cf,
    Highlight,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    Uc,
    U,
    Emdash,
    Endash,
    Bullet,
    Lquote,
    Rquote,
    Ldblquote,
    Rdblquote,
    Bin,
};

// The writer puts a control word before nearly every word of the text; telling them apart
// must cost next to nothing.
Word classify(std::string_view w) {
    switch (w.front()) {
    case 'b':
        return w == "b"        ? Word::Bold
               : w == "bullet" ? Word::Bullet
               : w == "bin"    ? Word::Bin
               : w == "blue"   ? Word::Blue
                               : Word::Unknown;
    case 'c':
        return w == "cf"         ? Word::Cf
               : w == "cb"       ? Word::Highlight
               : w == "colortbl" ? Word::ColorTable
                                 : Word::Unknown;
    case 'e':
        return w == "emdash" ? Word::Emdash : w == "endash" ? Word::Endash : Word::Unknown;
    case 'f':
        return w == "fs" ? Word::Fs : w == "fi" ? Word::Fi : Word::Unknown;
    case 'g':
        return w == "green" ? Word::Green : Word::Unknown;
    case 'h':
        return w == "highlight" ? Word::Highlight : Word::Unknown;
    case 'i':
        return w == "i" ? Word::Italic : Word::Unknown;
    case 'l':
        return w == "line"        ? Word::Line
               : w == "li"        ? Word::Li
               : w == "lquote"    ? Word::Lquote
               : w == "ldblquote" ? Word::Ldblquote
                                  : Word::Unknown;
    case 'p':
        return w == "par"     ? Word::Par
               : w == "pard"  ? Word::Pard
               : w == "plain" ? Word::Plain
               : w == "page"  ? Word::Par
                              : Word::Unknown;
    case 'q':
        if (w.size() == 2) {
            switch (w[1]) {
            case 'l':
                return Word::Ql;
            case 'c':
                return Word::Qc;
            case 'r':
                return Word::Qr;
            case 'j':
                return Word::Qj;
            default:
                break;
            }
        }
        return Word::Unknown;
    case 'r':
        return w == "red"         ? Word::Red
               : w == "ri"        ? Word::Ri
               : w == "rquote"    ? Word::Rquote
               : w == "rdblquote" ? Word::Rdblquote
                                  : Word::Unknown;
    case 's':
        return w == "sb"       ? Word::Sb
               : w == "sa"     ? Word::Sa
               : w == "sect"   ? Word::Par
               : w == "strike" ? Word::Strike
                               : Word::Unknown;
    case 't':
        return w == "tab" ? Word::Tab : Word::Unknown;
    case 'u':
        return w == "u"        ? Word::U
               : w == "uc"     ? Word::Uc
               : w == "ul"     ? Word::Underline
               : w == "ulnone" ? Word::UnderlineNone
                               : Word::Unknown;
    default:
        return Word::Unknown;
    }
}

bool isSkippedDestination(std::string_view word) {
    static const char* const names[] = {
        "fonttbl",
        "stylesheet",
        "info",
        "pict",
        "object",
        "header",
        "headerl",
        "headerr",
        "headerf",
        "footer",
        "footerl",
        "footerr",
        "footerf",
        "footnote",
        "fldinst",
        "listtable",
        "listoverridetable",
        "revtbl",
        "rsidtbl",
        "generator",
        "xmlnstbl",
        "themedata",
        "colorschememapping",
        "datastore",
        "latentstyles",
        "filetbl",
        "bkmkstart",
        "bkmkend",
        "author",
        "operator",
        "title",
        "subject",
        "keywords",
        "comment",
        "doccomm",
        "nonshppict",
        "shppict",
        "shp",
        "mmathPr",
        "pgdsctbl",
        "annotation",
        "atnid",
        "atnauthor",
        "private",
        "userprops",
        "template",
        "ftnsep",
        "ftnsepc",
        "ftncn",
        "aftnsep",
        "aftnsepc",
        "aftncn",
        "txe",
        "xe",
        "tc",
        "objdata",
        "blipuid",
        "wgrffmtfilter",
        "pnseclvl",
    };
    for (const char* name : names) {
        if (word == name) {
            return true;
        }
    }
    return false;
}

// What each byte is to the parser, and the character it stands for as text.
struct ByteTable {
    enum Class : unsigned char {
        Other = 0,
        Plain = 1, // text as it stands: all but the RTF syntax and control bytes (tab is text)
        Letter = 2 | Plain,
    };
    std::array<unsigned char, 256> classes{};
    std::array<char16_t, 256> chars{};
    ByteTable() {
        for (int b = 0; b < 256; ++b) {
            const auto i = static_cast<std::size_t>(b);
            chars[i] = b < 0x80 ? static_cast<char16_t>(b)
                                : FromCp1250(static_cast<unsigned char>(b)).unicode();
            if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
                classes[i] = Letter;
            } else if ((b >= 0x20 && b != '\\' && b != '{' && b != '}') || b == '\t') {
                classes[i] = Plain;
            }
        }
    }
    bool plain(char c) const { return (classes[static_cast<unsigned char>(c)] & Plain) != 0; }
    bool letter(char c) const { return classes[static_cast<unsigned char>(c)] == Letter; }
};

const ByteTable& bytes() {
    static const ByteTable table;
    return table;
}

// Characters that QTextCursor::insertText would turn into a block of its own.
bool breaksBlock(char16_t c) {
    return c == u'\r' || c == u'\n' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

class Parser {
public:
    // `recolour`: the document already holds the text; only the colours are laid anew.
    Parser(const QByteArray& rtf, QTextDocument& target, bool recolour = false)
        : data(rtf.constData()), size(rtf.size()), document(target), cursor(&target),
          overlayOnly(recolour) {}

    void run();
    // Of the text, its blocks and their shapes, colours aside.
    quint64 shape() const { return signature; }
    int blocks() const { return blocksRead; }
    // Lays the colours read over the document's blocks, in place of theirs.
    void recolour();

private:
    void appendChar(char16_t c);
    void appendPlain(qsizetype end);
    void syncRuns();
    void closeColours(int end);
    void paragraphBreak();
    void finishBlock();
    void insertBlock(int length);
    void shareColourFormats(QTextBlock block);
    void layColours(bool replace);
    void openGroup();
    void closeGroup();
    void readControlWord();
    void controlSymbol(char symbol);
    void textByte(char ch);
    void controlWord(std::string_view word, bool hasParam, int param);
    void startColourTable();
    void colourComponent(Word kind, int param);
    void endColour();
    bool paragraphWord(Word kind, int value);
    bool characterWord(Word kind, bool hasParam, int param);
    void textWord(Word kind, int value);
    const QTextCharFormat& shapeFormat(const CharProps& p);
    int colourFormat(const CharProps& p);
    const QTextBlockFormat& blockFormat();
    QColor tableColor(int index) const;

    const char* data;
    qsizetype size;
    qsizetype pos = 0;
    QTextDocument& document;
    QTextCursor cursor;
    State state;
    std::vector<State> stack;
    int overflowDepth = 0;      // groups opened beyond maxGroupDepth
    bool groupStart = false;    // the next control word is the first of its group
    bool ignorableNext = false; // "\*" seen at the start of this group
    int skipChars = 0;          // fallback characters still to drop after \uN
    bool charsChanged = true;   // state.chars may differ from the runs being built

    // The block being read: its text, where each run of one shape starts, and the colour
    // ranges laid over it.
    QString text;
    std::vector<std::pair<int, CharProps>> shapes;
    CharProps colours;
    int coloursStart = 0;
    int coloursFormat = -1; // index into colourFormats; -1: automatic colours
    // The colour ranges of all blocks written, in order, relative to their block, and where
    // each block's ranges end.
    struct Range {
        int start;
        int length;
        int format; // index into colourFormats
    };
    std::vector<Range> ranges;
    std::vector<std::size_t> rangesEnd;
    std::size_t blockRanges = 0; // where the ranges of the block being read begin
    bool firstBlock = true;
    const bool overlayOnly;
    quint64 signature = 14695981039346656037ULL;
    int blocksRead = 0;
    void mix(quint64 value) { signature = (signature ^ value) * 1099511628211ULL; }
    void mixBlock();

    // A document holds few distinct formats; reusing the same format object spares hashing
    // it again for every run. Colour formats are empty where the table lacks the colours.
    std::vector<std::pair<CharProps, QTextCharFormat>> shapeFormats;
    struct ColourFormat {
        CharProps props;
        int table; // the colour table it was made from
        QTextCharFormat format;
        bool shows; // false: colours the table lacks, shown as automatic
    };
    std::vector<ColourFormat> colourFormats;
    // The paragraph formats, reused like the character formats.
    std::vector<std::pair<ParaProps, QTextBlockFormat>> blockFormats;
    QTextBlockFormat lastBlockFormat;
    const QTextCharFormat noCharFormat;
    int table = 0; // colour tables read so far

    std::vector<QColor> colors; // index 0 is "automatic"
    int red = -1, green = -1, blue = -1;
    const ByteTable& byteTable = bytes();
};

QColor Parser::tableColor(int index) const {
    if (index <= 0 || static_cast<std::size_t>(index) >= colors.size()) {
        return {};
    }
    return colors[static_cast<std::size_t>(index)];
}

const QTextCharFormat& Parser::shapeFormat(const CharProps& p) {
    for (const auto& [props, format] : shapeFormats) {
        if (sameShape(props, p)) {
            return format;
        }
    }
    QTextCharFormat format;
    if (p.fontSize > 0) {
        format.setFontPointSize(p.fontSize / 2.0);
    }
    if (p.bold) {
        format.setFontWeight(QFont::Bold);
    }
    if (p.italic) {
        format.setFontItalic(true);
    }
    if (p.underline) {
        format.setFontUnderline(true);
    }
    if (p.strike) {
        format.setFontStrikeOut(true);
    }
    shapeFormats.emplace_back(p, format);
    return shapeFormats.back().second;
}

int Parser::colourFormat(const CharProps& p) {
    if (p.color == 0 && p.highlight == 0) {
        return -1;
    }
    for (std::size_t i = 0; i < colourFormats.size(); ++i) {
        const ColourFormat& f = colourFormats[i];
        if (f.table == table && sameColours(f.props, p)) {
            return f.shows ? static_cast<int>(i) : -1;
        }
    }
    QTextCharFormat format;
    if (const QColor c = tableColor(p.color); c.isValid()) {
        format.setForeground(c);
    }
    if (const QColor c = tableColor(p.highlight); c.isValid()) {
        format.setBackground(c);
    }
    const bool shows = format.propertyCount() > 0;
    colourFormats.push_back({p, table, format, shows});
    return shows ? static_cast<int>(colourFormats.size() - 1) : -1;
}

const QTextBlockFormat& Parser::blockFormat() {
    const ParaProps& p = state.para;
    for (const auto& [props, known] : blockFormats) {
        if (sameParagraph(props, p)) {
            return known;
        }
    }
    QTextBlockFormat format;
    format.setLeftMargin(p.left / twipsPerPixel);
    format.setRightMargin(p.right / twipsPerPixel);
    format.setTextIndent(p.firstIndent / twipsPerPixel);
    format.setTopMargin(p.before / twipsPerPixel);
    format.setBottomMargin(p.after / twipsPerPixel);
    format.setAlignment(p.align);
    // A file of ever new indents keeps no list to search through.
    if (blockFormats.size() >= maxBlockFormats) {
        lastBlockFormat = format;
        return lastBlockFormat;
    }
    blockFormats.emplace_back(p, format);
    return blockFormats.back().second;
}

void Parser::closeColours(int end) {
    if (end <= coloursStart || coloursFormat < 0) {
        return;
    }
    if (ranges.size() > blockRanges) {
        Range& last = ranges.back();
        if (last.format == coloursFormat && last.start + last.length == coloursStart) {
            last.length = end - last.start;
            return;
        }
    }
    ranges.push_back({coloursStart, end - coloursStart, coloursFormat});
}

// Called before text is added while the properties may have changed since the last text.
void Parser::syncRuns() {
    charsChanged = false;
    const int at = static_cast<int>(text.size());
    const CharProps& c = state.chars;
    if (shapes.empty()) {
        shapes.emplace_back(at, c);
    } else if (!sameShape(shapes.back().second, c)) {
        if (shapes.back().first == at) {
            shapes.back().second = c; // nothing was written in the shape just begun
            if (shapes.size() > 1 && sameShape(shapes[shapes.size() - 2].second, c)) {
                shapes.pop_back();
            }
        } else {
            shapes.emplace_back(at, c);
        }
    }
    if (!sameColours(colours, c)) {
        closeColours(at);
        colours = c;
        coloursStart = at;
        coloursFormat = colourFormat(c);
    }
}

void Parser::appendChar(char16_t c) {
    if (state.destination != Destination::Text) {
        return;
    }
    if (skipChars > 0) {
        --skipChars;
        return;
    }
    if (breaksBlock(c)) {
        paragraphBreak();
        return;
    }
    if (charsChanged) {
        syncRuns();
    }
    text.append(QChar(c));
}

// The plain bytes from pos to end, as text.
void Parser::appendPlain(qsizetype end) {
    if (charsChanged) {
        syncRuns();
    }
    const qsizetype old = text.size();
    text.resize(old + (end - pos));
    char16_t* out = reinterpret_cast<char16_t*>(text.data()) + old;
    for (; pos < end; ++pos) {
        *out++ = byteTable.chars[static_cast<unsigned char>(data[pos])];
    }
}

// Takes the colour formats from the document's format collection: each block's formats are
// looked up there, and with the collection's own objects the lookup is a pointer comparison
// instead of comparing the properties. Handing all formats to one block once returns those
// objects; the block gets its own formats back.
void Parser::shareColourFormats(QTextBlock block) {
    if (colourFormats.empty()) {
        return;
    }
    const QList<QTextLayout::FormatRange> own = block.layout()->formats();
    QList<QTextLayout::FormatRange> all;
    all.reserve(static_cast<qsizetype>(colourFormats.size()));
    for (const ColourFormat& f : colourFormats) {
        all.append({0, 0, f.format});
    }
    block.layout()->setFormats(all);
    const QList<QTextLayout::FormatRange> shared = block.layout()->formats();
    if (shared.size() == all.size()) {
        for (qsizetype i = 0; i < shared.size(); ++i) {
            colourFormats[static_cast<std::size_t>(i)].format = shared[i].format;
        }
    }
    block.layout()->setFormats(own);
}

// Lays the colour ranges over their blocks, block by block; `replace`: in place of the colours
// a block has (a block whose colours stay keeps its lines), else over blocks without any.
void Parser::layColours(bool replace) {
    QTextBlock block = document.begin();
    if (!block.isValid() || (ranges.empty() && !replace)) {
        return;
    }
    shareColourFormats(block);
    std::size_t from = 0;
    for (const std::size_t end : rangesEnd) {
        if (!block.isValid()) {
            break;
        }
        if (end > from || replace) {
            QList<QTextLayout::FormatRange> formats;
            formats.reserve(static_cast<qsizetype>(end - from));
            for (std::size_t i = from; i < end; ++i) {
                const Range& r = ranges[i];
                formats.append(
                    {r.start, r.length, colourFormats[static_cast<std::size_t>(r.format)].format});
            }
            if (!replace || block.layout()->formats() != formats) {
                block.layout()->setFormats(formats);
            }
        }
        from = end;
        block = block.next();
    }
}

void Parser::paragraphBreak() {
    if (state.destination != Destination::Text) {
        return;
    }
    finishBlock();
}

// The block read so far into the digest: its text, paragraph properties and shapes.
void Parser::mixBlock() {
    mix(qHash(text));
    const ParaProps& p = state.para;
    mix(static_cast<quint64>(p.left) ^ (static_cast<quint64>(p.right) << 32));
    mix(static_cast<quint64>(p.firstIndent) ^ (static_cast<quint64>(p.before) << 32));
    mix(static_cast<quint64>(p.after) ^ (static_cast<quint64>(p.align) << 32));
    for (const auto& [at, c] : shapes) {
        mix(static_cast<quint64>(at) ^ (static_cast<quint64>(c.fontSize) << 32));
        mix(static_cast<quint64>(c.bold) | c.italic << 1 | c.underline << 2 | c.strike << 3);
    }
    mix(0xB10C);
}

// Ends the block read so far (writing it to the document unless only colours are read). The
// properties in force at the end of a paragraph are those of the paragraph.
void Parser::finishBlock() {
    const int length = static_cast<int>(text.size());
    closeColours(length);
    mixBlock();
    ++blocksRead;
    if (!overlayOnly) {
        insertBlock(length);
    }
    rangesEnd.push_back(ranges.size());
    blockRanges = ranges.size();
    text.resize(0);
    shapes.clear();
    coloursStart = 0;
    charsChanged = true;
}

void Parser::insertBlock(int length) {
    if (firstBlock) {
        cursor.setBlockFormat(blockFormat());
        firstBlock = false;
    } else {
        cursor.insertBlock(blockFormat(), noCharFormat);
    }
    if (length == 0) {
        return;
    }
    if (shapes.size() == 1) {
        cursor.insertText(text, shapeFormat(shapes.front().second));
        return;
    }
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const int from = shapes[i].first;
        const int to = i + 1 < shapes.size() ? shapes[i + 1].first : length;
        if (to > from) {
            cursor.insertText(text.sliced(from, to - from), shapeFormat(shapes[i].second));
        }
    }
}

void Parser::controlWord(std::string_view word, bool hasParam, int param) {
    const bool first = groupStart;
    groupStart = false;
    if (state.destination == Destination::Skip) {
        return;
    }
    if (first && (ignorableNext || isSkippedDestination(word))) {
        state.destination = Destination::Skip;
        return;
    }
    ignorableNext = false;
    const Word kind = classify(word);
    if (kind == Word::ColorTable) {
        startColourTable();
        return;
    }
    if (state.destination == Destination::ColorTable) {
        colourComponent(kind, param);
        return;
    }
    if (!paragraphWord(kind, hasParam ? param : 0) && !characterWord(kind, hasParam, param)) {
        textWord(kind, hasParam ? param : 0);
    }
}

void Parser::startColourTable() {
    state.destination = Destination::ColorTable;
    // The text so far keeps the colours of the old table.
    closeColours(static_cast<int>(text.size()));
    coloursStart = static_cast<int>(text.size());
    colours.color = -1; // matches no colours: the next text looks them up again
    coloursFormat = -1;
    charsChanged = true;
    colors.clear();
    ++table;
    red = green = blue = -1;
}

void Parser::colourComponent(Word kind, int param) {
    if (kind == Word::Red) {
        red = param;
    } else if (kind == Word::Green) {
        green = param;
    } else if (kind == Word::Blue) {
        blue = param;
    }
}

// Paragraph breaks, indents, spacing and alignment. False for a word of another kind.
bool Parser::paragraphWord(Word kind, int value) {
    ParaProps& p = state.para;
    switch (kind) {
    case Word::Par:
        paragraphBreak();
        return true;
    case Word::Pard:
        p = ParaProps();
        return true;
    case Word::Li:
        p.left = value;
        return true;
    case Word::Ri:
        p.right = value;
        return true;
    case Word::Fi:
        p.firstIndent = value;
        return true;
    case Word::Sb:
        p.before = value;
        return true;
    case Word::Sa:
        p.after = value;
        return true;
    case Word::Ql:
        p.align = Qt::AlignLeft;
        return true;
    case Word::Qc:
        p.align = Qt::AlignHCenter;
        return true;
    case Word::Qr:
        p.align = Qt::AlignRight;
        return true;
    case Word::Qj:
        p.align = Qt::AlignJustify;
        return true;
    default:
        return false;
    }
}

// Font size, colours and the toggles. False for a word of another kind.
bool Parser::characterWord(Word kind, bool hasParam, int param) {
    const int value = hasParam ? param : 0;
    // Toggles: "\b" and "\b1" switch on, "\b0" off.
    const bool on = !hasParam || param != 0;
    CharProps& c = state.chars;
    switch (kind) {
    case Word::Plain:
        c = CharProps();
        break;
    case Word::Fs:
        c.fontSize = hasParam && param > 0 ? param : -1;
        break;
    case Word::Cf:
        c.color = value;
        break;
    case Word::Highlight:
        c.highlight = value;
        break;
    case Word::Bold:
        c.bold = on;
        break;
    case Word::Italic:
        c.italic = on;
        break;
    case Word::Underline:
        c.underline = on;
        break;
    case Word::UnderlineNone:
        c.underline = false;
        break;
    case Word::Strike:
        c.strike = on;
        break;
    default:
        return false;
    }
    charsChanged = true;
    return true;
}

// Words that stand for characters, Unicode escapes and binary data.
void Parser::textWord(Word kind, int value) {
    switch (kind) {
    case Word::Line:
        appendChar(0x2028); // QChar::LineSeparator
        break;
    case Word::Tab:
        appendChar(u'\t');
        break;
    case Word::Uc:
        state.unicodeSkip = std::clamp(value, 0, 16);
        break;
    case Word::U: {
        const int code = value < 0 ? value + 65536 : value;
        appendChar(static_cast<char16_t>(std::clamp(code, 0, 0xFFFF)));
        skipChars = state.unicodeSkip;
        break;
    }
    case Word::Emdash:
        appendChar(0x2014);
        break;
    case Word::Endash:
        appendChar(0x2013);
        break;
    case Word::Bullet:
        appendChar(0x2022);
        break;
    case Word::Lquote:
        appendChar(0x2018);
        break;
    case Word::Rquote:
        appendChar(0x2019);
        break;
    case Word::Ldblquote:
        appendChar(0x201C);
        break;
    case Word::Rdblquote:
        appendChar(0x201D);
        break;
    case Word::Bin:
        // Binary data follows; it can never be text.
        pos = std::min<qsizetype>(size, pos + std::max(0, value));
        break;
    default:
        break; // formatting this view does not show
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

void Parser::run() {
    // One edit for the whole text: the document tells its watchers once, at the end. Laying
    // colours anew edits nothing.
    if (!overlayOnly) {
        cursor.beginEditBlock();
    }
    text.reserve(4096);
    while (pos < size) {
        const char ch = data[pos++];
        if (ch == '{') {
            openGroup();
        } else if (ch == '}') {
            closeGroup();
        } else if (ch == '\\') {
            if (pos >= size) {
                break;
            }
            if (byteTable.letter(data[pos])) {
                readControlWord();
            } else {
                controlSymbol(data[pos++]);
            }
        } else {
            groupStart = false;
            if (byteTable.plain(ch)) {
                // Line breaks of the file are not text, nor other control bytes.
                textByte(ch);
            }
        }
    }
    finishBlock();
    if (!overlayOnly) {
        // Before the edit ends, so that a layout already watching the document lays the
        // colours out with the text.
        layColours(false);
        cursor.endEditBlock();
    }
}

void Parser::recolour() {
    layColours(true);
}

void Parser::openGroup() {
    if (stack.size() < maxGroupDepth) {
        stack.push_back(state);
    } else {
        ++overflowDepth;
    }
    if (state.destination == Destination::ColorTable) {
        state.destination = Destination::Skip;
    }
    groupStart = true;
    ignorableNext = false;
}

void Parser::closeGroup() {
    if (overflowDepth > 0) {
        --overflowDepth;
    } else if (!stack.empty()) {
        state = stack.back();
        stack.pop_back();
        charsChanged = true;
    }
    groupStart = false;
    ignorableNext = false;
}

// A control word from its first letter at pos: the letters, an optional signed number and
// the space that delimits it.
void Parser::readControlWord() {
    const qsizetype start = pos;
    const qsizetype limit = std::min(size, start + 32);
    while (pos < limit && byteTable.letter(data[pos])) {
        ++pos;
    }
    const std::string_view word(data + start, static_cast<std::size_t>(pos - start));
    while (pos < size && byteTable.letter(data[pos])) {
        ++pos; // an overlong word: the rest of it is dropped
    }
    bool hasParam = false;
    bool negative = false;
    int64_t param = 0;
    if (pos < size && data[pos] == '-' && pos + 1 < size && isDigit(data[pos + 1])) {
        negative = true;
        ++pos;
    }
    const qsizetype digitsFrom = pos;
    while (pos < size && isDigit(data[pos])) {
        ++pos;
    }
    if (pos > digitsFrom) {
        hasParam = true;
        // Far beyond any parameter RTF defines; keeps the int in range.
        param = util::ParseLeading(
                    std::string_view(data + digitsFrom, static_cast<std::size_t>(pos - digitsFrom)),
                    util::Sign::None, 0, 999999999)
                    .value;
    }
    if (pos < size && data[pos] == ' ') {
        ++pos; // the delimiter belongs to the control word
    }
    controlWord(word, hasParam, static_cast<int>(negative ? -param : param));
}

// A backslash and the one byte after it.
void Parser::controlSymbol(char symbol) {
    const bool first = groupStart;
    groupStart = false;
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        appendChar(static_cast<char16_t>(symbol));
        break;
    case '\'': {
        const int hi = pos < size ? hexValue(data[pos]) : -1;
        const int lo = pos + 1 < size ? hexValue(data[pos + 1]) : -1;
        if (hi >= 0 && lo >= 0) {
            pos += 2;
            appendChar(byteTable.chars[static_cast<std::size_t>(hi * 16 + lo)]);
        }
        break;
    }
    case '~':
        appendChar(0x00A0);
        break;
    case '_':
        appendChar(0x2011);
        break;
    case '*':
        if (first) {
            ignorableNext = true;
            groupStart = true; // the destination's word comes next
        }
        break;
    case '\r':
    case '\n':
        paragraphBreak();
        break;
    default:
        break; // "\-" and other control symbols show nothing
    }
}

// A plain byte just read (at pos - 1): an entry of the colour table, or text.
void Parser::textByte(char ch) {
    if (state.destination == Destination::ColorTable) {
        if (ch == ';') {
            endColour();
        }
        return;
    }
    if (state.destination != Destination::Text) {
        return;
    }
    if (skipChars > 0) {
        --skipChars;
        return;
    }
    // The bytes up to the next syntax or control byte are text as they stand.
    qsizetype end = pos;
    while (end < size && byteTable.plain(data[end])) {
        ++end;
    }
    --pos;
    appendPlain(end);
}

void Parser::endColour() {
    if (red < 0 && green < 0 && blue < 0) {
        colors.emplace_back();
    } else {
        colors.emplace_back(std::clamp(red, 0, 255), std::clamp(green, 0, 255),
                            std::clamp(blue, 0, 255));
    }
    red = green = blue = -1;
}

} // namespace

namespace {

bool isRtf(const QByteArray& rtf) {
    qsizetype start = 0;
    while (start < rtf.size() &&
           (rtf[start] == ' ' || rtf[start] == '\r' || rtf[start] == '\n' || rtf[start] == '\t')) {
        ++start;
    }
    return rtf.mid(start, 5).startsWith("{\\rtf");
}

} // namespace

bool RtfReader::read(const QByteArray& rtf, QTextDocument& document, quint64* shape) {
    document.clear();
    if (!isRtf(rtf)) {
        return false;
    }
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    Parser parser(rtf, document);
    parser.run();
    document.setUndoRedoEnabled(undo);
    if (shape != nullptr) {
        *shape = parser.shape();
    }
    return true;
}

bool RtfReader::recolour(const QByteArray& rtf, QTextDocument& document, quint64 shape) {
    if (!isRtf(rtf)) {
        return false;
    }
    Parser parser(rtf, document, true);
    parser.run();
    if (parser.shape() != shape || parser.blocks() != document.blockCount()) {
        return false;
    }
    parser.recolour();
    return true;
}

QTextCharFormat RtfReader::formatAt(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    if (!block.isValid() || position < 0) {
        return {};
    }
    QTextCharFormat format = block.charFormat(); // the block separator's
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (position >= fragment.position() && position < fragment.position() + fragment.length()) {
            format = fragment.charFormat();
            break;
        }
    }
    const int offset = position - block.position();
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (offset >= range.start && offset < range.start + range.length) {
            format.merge(range.format);
        }
    }
    return format;
}
