#include "text/StringUtils.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iterator>
#include <string>

namespace CStringUtils {

namespace {

// One pass buffer for every converter: conversions run on the GUI thread only.
constexpr std::size_t kPassBytes = 3000;
char passBuffer[kPassBytes];

iconv_t Handle(void* descriptor) {
    return static_cast<iconv_t>(descriptor);
}

const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);

struct TranslitRow {
    char32_t codePoint;
    const char* iso88592; // UTF-8, for ISO-8859-2; nullptr: none; empty: dropped
    const char* cp1250;   // the same for CP1250
    const char* cp852;    // and for CP852

    const char* in(int column) const {
        return column == 0 ? iso88592 : column == 1 ? cp1250 : cp852;
    }
};

// What a UTF-8 locale's iconv makes of the characters these targets lack.
const TranslitRow kTranslit[] = {
#include "text/Translit.inc"
};

std::string Upper(const char* name) {
    std::string s(name);
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

// The table column of a target encoding, or -1.
int TableColumn(const char* to) {
    const std::string name = Upper(to);
    if (name == "ISO-8859-2" || name == "ISO8859-2" || name == "LATIN2") {
        return 0;
    }
    if (name == "CP1250" || name == "WINDOWS-1250") {
        return 1;
    }
    if (name == "CP852" || name == "IBM852" || name == "852" || name == "CSPCP852") {
        return 2;
    }
    return -1;
}

bool IsUtf8(const char* name) {
    const std::string s = Upper(name);
    return s == "UTF-8" || s == "UTF8";
}

// The value and length of the UTF-8 sequence at `p`, read in UTF-8's old form of up to six
// bytes (values up to 0x7FFFFFFF) and not overlong, or length 0.
std::size_t DecodeSequence(const unsigned char* p, std::size_t left, char32_t& c) {
    if (left == 0) {
        return 0;
    }
    const unsigned char b = p[0];
    if (b < 0x80) {
        c = b;
        return 1;
    }
    std::size_t n = 0;
    if ((b & 0xE0) == 0xC0) {
        n = 2;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4;
        c = b & 0x07;
    } else if ((b & 0xFC) == 0xF8) {
        n = 5;
        c = b & 0x03;
    } else if ((b & 0xFE) == 0xFC) {
        n = 6;
        c = b & 0x01;
    } else {
        return 0;
    }
    if (left < n) {
        return 0;
    }
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    // The least value each length may carry.
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    return c >= least[n] ? n : 0;
}

// The code point of the well-formed UTF-8 sequence at `p` and its length, or length 0.
std::size_t DecodeUtf8(const unsigned char* p, std::size_t left, char32_t& c) {
    const std::size_t n = DecodeSequence(p, left, c);
    return n != 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) ? n : 0;
}

// The length of a sequence in UTF-8's old, longer form for a value beyond U+10FFFF, or 0.
// iconv takes it for a character that no target holds, and so gives "?" for it.
std::size_t BeyondUnicode(const unsigned char* p, std::size_t left) {
    char32_t c = 0;
    const std::size_t n = DecodeSequence(p, left, c);
    return n != 0 && c > 0x10FFFF ? n : 0;
}

// Converts all of `input` with `handle`, or returns false.
bool ConvertWhole(iconv_t handle, const std::string& input, std::string& output) {
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    char buffer[64];
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    if (iconv(handle, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
        inLeft != 0) {
        return false;
    }
    output.assign(buffer, sizeof buffer - outLeft);
    return true;
}

} // namespace

const char* CStringConverter::ConversionNotSupportedException::what() const noexcept {
    return "Pretvorba između tih kodnih stranica nije podržana.";
}

CStringConverter::CStringConverter(const char* from, const char* to)
    : descriptor(nullptr), tableColumn(TableColumn(to)) {
    // Targets with a table are opened without "//TRANSLIT": glibc's transliteration follows
    // the process locale, the table does not.
    const std::string target = tableColumn >= 0 ? std::string(to) : std::string(to) + "//TRANSLIT";
    iconv_t handle = iconv_open(target.c_str(), from);
    if (handle == kNoHandle) {
        throw ConversionNotSupportedException();
    }
    descriptor = handle;
    if (tableColumn < 0) {
        return;
    }
    iconv_t back = iconv_open(to, "UTF-8");
    iconv_t decode = IsUtf8(from) ? nullptr : iconv_open("UTF-8", from);
    if (back == kNoHandle || decode == kNoHandle) {
        if (back != kNoHandle) {
            iconv_close(back);
        }
        if (decode != kNoHandle && decode != nullptr) {
            iconv_close(decode);
        }
        iconv_close(handle);
        throw ConversionNotSupportedException();
    }
    fromUtf8 = back;
    toUtf8 = decode;
}

CStringConverter::~CStringConverter() {
    iconv_close(Handle(descriptor));
    if (fromUtf8) {
        iconv_close(Handle(fromUtf8));
    }
    if (toUtf8) {
        iconv_close(Handle(toUtf8));
    }
}

// iconv refused the character at `in`: when it is a well-formed character that the target
// lacks, appends its transliteration (or "?", as iconv gives for one it cannot transliterate;
// nothing for one it drops) and steps over it.
bool CStringConverter::replaceRefused(char*& in, std::size_t& inLeft, std::string& result) {
    std::string utf8;
    std::size_t length = 0;
    if (!toUtf8) {
        char32_t c = 0;
        const auto* bytes = reinterpret_cast<const unsigned char*>(in);
        length = DecodeUtf8(bytes, inLeft, c);
        if (length == 0) {
            if (const std::size_t beyond = BeyondUnicode(bytes, inLeft)) {
                result += '?';
                in += beyond;
                inLeft -= beyond;
                return true;
            }
        }
        utf8.assign(in, length);
    } else {
        // The shortest run of source bytes that is one whole character.
        for (std::size_t n = 1; n <= std::min<std::size_t>(4, inLeft) && length == 0; ++n) {
            if (ConvertWhole(Handle(toUtf8), std::string(in, n), utf8)) {
                length = n;
            }
        }
    }
    char32_t codePoint = 0;
    if (length == 0 || DecodeUtf8(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(),
                                  codePoint) != utf8.size()) {
        return false;
    }
    const auto row =
        std::lower_bound(std::begin(kTranslit), std::end(kTranslit), codePoint,
                         [](const TranslitRow& r, char32_t c) { return r.codePoint < c; });
    const char* replacement = "?";
    if (row != std::end(kTranslit) && row->codePoint == codePoint &&
        row->in(tableColumn) != nullptr) {
        replacement = row->in(tableColumn);
    }
    std::string encoded;
    if (*replacement == '\0') {
        // dropped
    } else if (ConvertWhole(Handle(fromUtf8), replacement, encoded)) {
        result += encoded;
    } else {
        result += '?';
    }
    in += length;
    inLeft -= length;
    return true;
}

std::string CStringConverter::Convert(const std::string& input) {
    std::string result;
    // iconv takes a non-const input pointer but never writes through it.
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    const char* const inEnd = input.data() + input.size();
    for (;;) {
        char* out = passBuffer;
        std::size_t outLeft = kPassBytes;
        const std::size_t status = iconv(Handle(descriptor), &in, &inLeft, &out, &outLeft);
        const bool refused = status == static_cast<std::size_t>(-1) && errno == EILSEQ;
        result.append(passBuffer, kPassBytes - outLeft);
        // A character the target lacks is transliterated; anything else refused shows as a
        // pass that produces nothing, and the conversion ends there.
        if (refused && tableColumn >= 0 && replaceRefused(in, inLeft, result)) {
            if (in == inEnd) {
                return result;
            }
            continue;
        }
        if (outLeft == kPassBytes || in == inEnd) {
            return result;
        }
    }
}

} // namespace CStringUtils
