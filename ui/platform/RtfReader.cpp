#include "ui/platform/RtfReader.h"

#include "ui/platform/DisplayText.h"

#include <QColor>
#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int maxGroupDepth = 1000;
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
    bool operator==(const CharProps&) const = default;
};

struct ParaProps {
    int left = 0; // twips
    int right = 0;
    int firstIndent = 0;
    int before = 0;
    int after = 0;
    Qt::Alignment align = Qt::AlignLeft;
};

struct State {
    CharProps chars;
    ParaProps para;
    Destination destination = Destination::Text;
    int unicodeSkip = 1;
};

bool isSkippedDestination(const QByteArray& word) {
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

class Parser {
public:
    Parser(const QByteArray& rtf, QTextDocument& document) : data(rtf), cursor(&document) {}

    void run();

private:
    void flush();
    void appendChar(QChar c);
    void appendByte(unsigned char byte);
    void controlWord(const QByteArray& word, bool hasParam, int param);
    void paragraphBreak();
    QTextCharFormat charFormat() const;
    QTextBlockFormat blockFormat() const;
    QColor tableColor(int index) const;

    const QByteArray& data;
    qsizetype pos = 0;
    QTextCursor cursor;
    State state;
    std::vector<State> stack;
    int overflowDepth = 0;      // groups opened beyond maxGroupDepth
    bool groupStart = false;    // the next control word is the first of its group
    bool ignorableNext = false; // "\*" seen at the start of this group
    int skipChars = 0;          // fallback characters still to drop after \uN

    QString pending;
    CharProps pendingProps;
    std::vector<std::pair<CharProps, QTextCharFormat>> formats;

    std::vector<QColor> colors; // index 0 is "automatic"
    int red = -1, green = -1, blue = -1;
};

QColor Parser::tableColor(int index) const {
    if (index <= 0 || static_cast<std::size_t>(index) >= colors.size()) {
        return {};
    }
    return colors[static_cast<std::size_t>(index)];
}

QTextCharFormat Parser::charFormat() const {
    QTextCharFormat format;
    const CharProps& p = pendingProps;
    if (p.fontSize > 0) {
        format.setFontPointSize(p.fontSize / 2.0);
    }
    if (const QColor c = tableColor(p.color); c.isValid()) {
        format.setForeground(c);
    }
    if (const QColor c = tableColor(p.highlight); c.isValid()) {
        format.setBackground(c);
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
    return format;
}

QTextBlockFormat Parser::blockFormat() const {
    QTextBlockFormat format;
    const ParaProps& p = state.para;
    format.setLeftMargin(p.left / twipsPerPixel);
    format.setRightMargin(p.right / twipsPerPixel);
    format.setTextIndent(p.firstIndent / twipsPerPixel);
    format.setTopMargin(p.before / twipsPerPixel);
    format.setBottomMargin(p.after / twipsPerPixel);
    format.setAlignment(p.align);
    return format;
}

void Parser::flush() {
    if (pending.isEmpty()) {
        return;
    }
    // A document holds few distinct formats; reusing the same format object spares the
    // document hashing it again for every run.
    auto cached = std::find_if(formats.begin(), formats.end(),
                               [&](const auto& f) { return f.first == pendingProps; });
    if (cached == formats.end()) {
        formats.emplace_back(pendingProps, charFormat());
        cached = formats.end() - 1;
    }
    cursor.insertText(pending, cached->second);
    pending.clear();
}

void Parser::appendChar(QChar c) {
    if (state.destination != Destination::Text) {
        return;
    }
    if (skipChars > 0) {
        --skipChars;
        return;
    }
    // Runs with equal formatting are inserted as one piece; the writer often switches
    // formatting off and straight on again.
    if (!(state.chars == pendingProps)) {
        flush();
        pendingProps = state.chars;
    }
    pending.append(c);
}

void Parser::appendByte(unsigned char byte) {
    if (byte < 0x80) {
        appendChar(QChar(char16_t(byte)));
    } else {
        appendChar(FromCp1250(byte));
    }
}

void Parser::paragraphBreak() {
    if (state.destination != Destination::Text) {
        return;
    }
    flush();
    // The properties in force at the end of a paragraph are those of the paragraph.
    cursor.setBlockFormat(blockFormat());
    cursor.insertBlock(blockFormat(), QTextCharFormat());
}

void Parser::controlWord(const QByteArray& word, bool hasParam, int param) {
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
    if (word == "colortbl") {
        state.destination = Destination::ColorTable;
        colors.clear();
        red = green = blue = -1;
        return;
    }
    if (state.destination == Destination::ColorTable) {
        if (word == "red") {
            red = param;
        } else if (word == "green") {
            green = param;
        } else if (word == "blue") {
            blue = param;
        }
        return;
    }
    const int value = hasParam ? param : 0;
    CharProps& c = state.chars;
    ParaProps& p = state.para;
    // Toggles: "\b" and "\b1" switch on, "\b0" off.
    const bool on = !hasParam || param != 0;
    if (word == "par" || word == "sect" || word == "page") {
        paragraphBreak();
    } else if (word == "line") {
        appendChar(QChar::LineSeparator);
    } else if (word == "tab") {
        appendChar(QLatin1Char('\t'));
    } else if (word == "pard") {
        p = ParaProps();
    } else if (word == "li") {
        p.left = value;
    } else if (word == "ri") {
        p.right = value;
    } else if (word == "fi") {
        p.firstIndent = value;
    } else if (word == "sb") {
        p.before = value;
    } else if (word == "sa") {
        p.after = value;
    } else if (word == "ql") {
        p.align = Qt::AlignLeft;
    } else if (word == "qc") {
        p.align = Qt::AlignHCenter;
    } else if (word == "qr") {
        p.align = Qt::AlignRight;
    } else if (word == "qj") {
        p.align = Qt::AlignJustify;
    } else if (word == "plain") {
        c = CharProps();
    } else if (word == "fs") {
        c.fontSize = hasParam && param > 0 ? param : -1;
    } else if (word == "cf") {
        c.color = value;
    } else if (word == "highlight" || word == "cb") {
        c.highlight = value;
    } else if (word == "b") {
        c.bold = on;
    } else if (word == "i") {
        c.italic = on;
    } else if (word == "ul") {
        c.underline = on;
    } else if (word == "ulnone") {
        c.underline = false;
    } else if (word == "strike") {
        c.strike = on;
    } else if (word == "uc") {
        state.unicodeSkip = std::clamp(value, 0, 16);
    } else if (word == "u") {
        const int code = value < 0 ? value + 65536 : value;
        appendChar(QChar(static_cast<char16_t>(std::clamp(code, 0, 0xFFFF))));
        skipChars = state.unicodeSkip;
    } else if (word == "emdash") {
        appendChar(QChar(0x2014));
    } else if (word == "endash") {
        appendChar(QChar(0x2013));
    } else if (word == "bullet") {
        appendChar(QChar(0x2022));
    } else if (word == "lquote") {
        appendChar(QChar(0x2018));
    } else if (word == "rquote") {
        appendChar(QChar(0x2019));
    } else if (word == "ldblquote") {
        appendChar(QChar(0x201C));
    } else if (word == "rdblquote") {
        appendChar(QChar(0x201D));
    } else if (word == "bin") {
        // Binary data follows; it can never be text.
        pos = std::min<qsizetype>(data.size(), pos + std::max(0, value));
    }
    // Anything else is formatting this view does not show.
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

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

void Parser::run() {
    // One edit for the whole text: the document tells its watchers once, at the end.
    cursor.beginEditBlock();
    const qsizetype size = data.size();
    while (pos < size) {
        const char ch = data[pos++];
        if (ch == '{') {
            flush();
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
            continue;
        }
        if (ch == '}') {
            flush();
            if (overflowDepth > 0) {
                --overflowDepth;
            } else if (!stack.empty()) {
                state = stack.back();
                stack.pop_back();
            }
            groupStart = false;
            ignorableNext = false;
            continue;
        }
        if (ch == '\\') {
            if (pos >= size) {
                break;
            }
            const char next = data[pos];
            if (isAsciiLetter(next)) {
                const qsizetype start = pos;
                while (pos < size && isAsciiLetter(data[pos]) && pos - start < 32) {
                    ++pos;
                }
                const QByteArray word = data.mid(start, pos - start);
                while (pos < size && isAsciiLetter(data[pos])) {
                    ++pos; // an overlong word: the rest of it is dropped
                }
                bool hasParam = false;
                bool negative = false;
                int64_t param = 0;
                if (pos < size && data[pos] == '-' && pos + 1 < size && isDigit(data[pos + 1])) {
                    negative = true;
                    ++pos;
                }
                while (pos < size && isDigit(data[pos])) {
                    hasParam = true;
                    if (param < 100000000) {
                        param = param * 10 + (data[pos] - '0');
                    }
                    ++pos;
                }
                if (pos < size && data[pos] == ' ') {
                    ++pos; // the delimiter belongs to the control word
                }
                const int value = static_cast<int>(negative ? -param : param);
                controlWord(word, hasParam, value);
                continue;
            }
            ++pos;
            const bool first = groupStart;
            groupStart = false;
            switch (next) {
            case '\\':
            case '{':
            case '}':
                appendChar(QLatin1Char(next));
                break;
            case '\'': {
                const int hi = pos < size ? hexValue(data[pos]) : -1;
                const int lo = pos + 1 < size ? hexValue(data[pos + 1]) : -1;
                if (hi >= 0 && lo >= 0) {
                    pos += 2;
                    appendByte(static_cast<unsigned char>(hi * 16 + lo));
                }
                break;
            }
            case '~':
                appendChar(QChar(0x00A0));
                break;
            case '_':
                appendChar(QChar(0x2011));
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
            continue;
        }
        groupStart = false;
        if (ch == '\r' || ch == '\n') {
            continue; // line breaks of the file are not text
        }
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 && ch != '\t') {
            continue;
        }
        if (state.destination == Destination::ColorTable) {
            if (ch == ';') {
                if (red < 0 && green < 0 && blue < 0) {
                    colors.emplace_back();
                } else {
                    colors.emplace_back(std::clamp(red, 0, 255), std::clamp(green, 0, 255),
                                        std::clamp(blue, 0, 255));
                }
                red = green = blue = -1;
            }
            continue;
        }
        appendByte(byte);
    }
    flush();
    cursor.setBlockFormat(blockFormat());
    cursor.endEditBlock();
}

} // namespace

bool RtfReader::read(const QByteArray& rtf, QTextDocument& document) {
    document.clear();
    qsizetype start = 0;
    while (start < rtf.size() &&
           (rtf[start] == ' ' || rtf[start] == '\r' || rtf[start] == '\n' || rtf[start] == '\t')) {
        ++start;
    }
    if (!rtf.mid(start, 5).startsWith("{\\rtf")) {
        return false;
    }
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    Parser parser(rtf, document);
    parser.run();
    document.setUndoRedoEnabled(undo);
    return true;
}
