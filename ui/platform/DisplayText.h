#pragma once

#include <QChar>
#include <QString>

#include <string>
#include <string_view>

// The windows hold their text in Windows code page 1250; these are the two crossings
// between those bytes and Qt's strings.
//   FromCp1250("\x8A" "uma")  ->  "Šuma"
//   ToCp1250("Šuma")          ->  "\x8A" "uma"
QString FromCp1250(std::string_view bytes);
QChar FromCp1250(unsigned char byte);
// Characters that CP1250 cannot hold become '?'.
std::string ToCp1250(const QString& text);

// UTF-8 text of the program itself (captions, messages) made ready for a window: converted
// to CP1250 with transliteration, as the thesaurus text is, then shown from CP1250.
QString DisplayUtf8(const std::string& utf8);
