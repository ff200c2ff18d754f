/*
 * Typed UTF-8 text goes through CP1250 and comes out as UTF-8 or ISO-8859-2, so the rest of the
 * program gets only characters that CP1250 can hold.
 */
#include "text/StringUtils.h"
#include "tools/lumo-cli/Cli.h"

namespace cli {

std::string TypedToUtf8(const std::string& utf8) {
    CStringUtils::CStringConverter toDisplay("UTF-8", "CP1250");
    CStringUtils::CStringConverter fromDisplay("CP1250", "UTF-8");
    return fromDisplay.Convert(toDisplay.Convert(utf8));
}

std::string TypedToIso(const std::string& utf8) {
    CStringUtils::CStringConverter toDisplay("UTF-8", "CP1250");
    CStringUtils::CStringConverter fromDisplay("CP1250", "ISO-8859-2");
    return fromDisplay.Convert(toDisplay.Convert(utf8));
}

} // namespace cli
