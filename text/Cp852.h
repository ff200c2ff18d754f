#pragma once

#include <string>
#include <string_view>

// CP852 (the text of the ISIS thesaurus fields) to UTF-8 from a fixed table. Every byte of
// CP852 is a character, so the conversion never fails; it gives what iconv gives.
namespace CStringUtils {

// Replaces what `out` held with `text` in UTF-8, keeping its buffer.
void Cp852ToUtf8(std::string_view text, std::string& out);
std::string Cp852ToUtf8(std::string_view text);

} // namespace CStringUtils
