#pragma once

#include "storage/ISISDatabase.h"
#include "storage/TermText.h"
#include "thesaurus/EurovocTree.h"

#include <string>

// The thesaurus read from a CDS/ISIS database: "name.xrf" and "name.mst", fields in CP852.
// Damaged records (pointers, leaders or directory entries reaching outside the record or
// the master file) are skipped; the walk ends at the end of the cross-reference file.
class CEurovocISISTree : public CEurovocTree {
public:
    CEurovocISISTree();

    void Load(const std::string& fileName, const ProgressFunction& progress,
              int32_t steps) override;

    // "ths.xrf" -> "ths.xrf", "ths.mst"; false when the name has no three-letter extension.
    static bool DatabaseFileNames(const std::string& fileName, std::string& xrfName,
                                  std::string& mstName);

private:
    void ReadDatabase(CISISDatabase& database, const ProgressFunction& progress, int32_t steps,
                      int32_t& calls);
    void HandleRecord(const std::vector<CISISDatabase::CDirEntry>& entries,
                      const std::string& data);
    void HandleField(CNode& node, int16_t tag, std::string_view text);
    void Term(std::string_view text, std::string& out);
    static CLink Link(std::string_view text);

    TermText::Subfields subfields;
    std::string composed; // a term's CP852 text, kept between fields
};
