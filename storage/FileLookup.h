#pragma once

#include <filesystem>
#include <fstream>
#include <string>

// The file `name` if it exists; otherwise a file in the same folder whose name differs only
// in the letter case of its extension ("BIBL.XRF" for "BIBL.xrf"), as on the case-blind
// file systems the databases are made on; otherwise `name` itself.
std::filesystem::path FindWithExtensionAnyCase(const std::string& name);

// Opens `path` for binary reading only when it names a regular file (a link to one counts):
// a folder, device or pipe reads as missing, so its "size" never drives a walk.
bool OpenRegularFile(const std::filesystem::path& path, std::ifstream& stream);
