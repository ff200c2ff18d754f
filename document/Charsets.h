#pragma once

#include <string>
#include <string_view>

#include "text/StringUtils.h"

// Shortcuts for the two conversions that reading and writing a document repeat for every
// byte: UTF-8 -> ISO-8859-2 and ISO-8859-2 -> CP1250. The tables are filled once from iconv
// itself and hold only characters that convert directly (one character each way). From the
// first byte a table cannot answer on, the rest goes through `fallback`, so the appended bytes
// are always exactly what fallback.Convert would give for the whole input.
namespace DocumentCharsets {

// `fallback` converts UTF-8 to ISO-8859-2.
void appendUtf8ToIso(std::string_view input, CStringUtils::CStringConverter& fallback,
                     std::string& out);
// `fallback` converts ISO-8859-2 to CP1250.
void appendIsoToCp1250(std::string_view input, CStringUtils::CStringConverter& fallback,
                       std::string& out);

} // namespace DocumentCharsets
