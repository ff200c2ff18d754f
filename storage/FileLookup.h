#pragma once

#include <filesystem>
#include <fstream>
#include <string>

// The file `name` if it exists; otherwise a file in the same folder whose name differs only
// in letter case ("THS.MST" or "ths.MST" for "ths.mst"), as on the case-blind file systems
// the databases are made on; otherwise `name` itself.
std::filesystem::path FindAnyCase(const std::string& name);

// Opens `path` for binary reading only when it names a regular file (a link to one counts):
// a folder, device or pipe reads as missing, so its "size" never drives a walk. On failure
// `reason`, when given, says why as the system did ("No such file or directory").
bool OpenRegularFile(const std::filesystem::path& path, std::ifstream& stream,
                     std::string* reason = nullptr);
