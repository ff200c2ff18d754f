#pragma once

#include <string>

namespace util {

// What util's readers say of a pipe, a device or a socket opened by name.
inline constexpr char kNotARegularFile[] = "not a regular file";

// The Croatian sentence for a cause the system gave when a file could not be opened ("x.xml:
// No such file or directory" -> "Datoteka ne postoji."), for the causes a user can act on;
// empty for the others, which stay unsaid in a window.
std::string CroatianCause(const std::string& systemCause);

} // namespace util
