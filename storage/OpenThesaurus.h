#pragma once

#include "thesaurus/EurovocTree.h"

#include <memory>
#include <string>

// A new, empty tree of the kind the file name selects: XML for names ending in "xml" or
// "gz", ISIS otherwise.
std::unique_ptr<CEurovocTree> CreateForFile(const std::string& fileName);

// Opens the database `fileName` with the loader its name selects and, only when the
// load succeeds, replaces `tree` with it (the query is released first, since its results
// point into the old tree). On failure the exception (CEurovocTree::LoadException or
// CStringUtils::CStringConverter::ConversionNotSupportedException) propagates and
// `tree` and `query` are left exactly as they were, so the user keeps the open thesaurus.
void OpenThesaurus(std::unique_ptr<CEurovocTree>& tree,
                   std::unique_ptr<CEurovocTree::CQuery>& query, const std::string& fileName,
                   int32_t language, bool showUF, const ProgressFunction& progress, int32_t steps);
