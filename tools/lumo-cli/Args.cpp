/*
 * Takes options out of the argument list `rest` one by one, so that what remains can be checked as
 * the plain arguments. Value and Flag erase the first exact match, Has only looks. Positionals
 * therefore has to come last: an option not yet taken is unknown to it.
 */
#include "text/StringUtils.h"
#include "tools/lumo-cli/Cli.h"

#include <algorithm>

namespace cli {

std::string Args::Value(const std::string& name, const std::string& fallback) {
    auto it = std::find(rest.begin(), rest.end(), name);
    if (it == rest.end()) {
        return fallback;
    }
    if (it + 1 == rest.end()) {
        throw UsageError(name + " needs a value");
    }
    std::string value = *(it + 1);
    rest.erase(it, it + 2);
    return value;
}

bool Args::Has(const std::string& name) const {
    return std::find(rest.begin(), rest.end(), name) != rest.end();
}

bool Args::Flag(const std::string& name) {
    auto it = std::find(rest.begin(), rest.end(), name);
    if (it == rest.end()) {
        return false;
    }
    // Only the first match goes; a dashed flag given twice is refused later by Positionals.
    rest.erase(it);
    return true;
}

std::vector<std::string> Args::Positionals(std::size_t count) {
    for (const std::string& arg : rest) {
        // A lone "-" and negative numbers pass as arguments: "-5" is kept, "-x" is refused.
        if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')) {
            throw UsageError("unknown option \"" + arg + "\"");
        }
    }
    if (rest.size() != count) {
        throw UsageError("expected " + std::to_string(count) + " argument(s)");
    }
    return rest;
}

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
