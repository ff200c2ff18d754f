#include "text/StringUtils.h"

#include <iconv.h>

#include <string>

namespace CStringUtils {

namespace {

// One pass buffer for every converter: conversions run on the GUI thread only.
constexpr std::size_t kPassBytes = 3000;
char passBuffer[kPassBytes];

iconv_t Handle(void* descriptor) {
    return static_cast<iconv_t>(descriptor);
}

} // namespace

const char* CStringConverter::ConversionNotSupportedException::what() const noexcept {
    return "Conversion between these character encodings is not supported";
}

CStringConverter::CStringConverter(const char* from, const char* to) : descriptor(nullptr) {
    const std::string target = std::string(to) + "//TRANSLIT";
    iconv_t handle = iconv_open(target.c_str(), from);
    if (handle == reinterpret_cast<iconv_t>(-1)) {
        throw ConversionNotSupportedException();
    }
    descriptor = handle;
}

CStringConverter::~CStringConverter() {
    iconv_close(Handle(descriptor));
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
        // Errors are not inspected: a refused sequence shows as a pass that produces nothing.
        iconv(Handle(descriptor), &in, &inLeft, &out, &outLeft);
        if (outLeft == kPassBytes) {
            return result;
        }
        result.append(passBuffer, kPassBytes - outLeft);
        if (in == inEnd) {
            return result;
        }
    }
}

} // namespace CStringUtils
