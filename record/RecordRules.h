#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/Record.h"

class CEurovocTree;

// What the open thesaurus says about a record: what choosing a record means, and the
// warnings beside the chosen descriptors. Warnings never refuse anything.
class CRecordRules {
public:
    explicit CRecordRules(const CEurovocTree& thesaurus) : tree(thesaurus) {}

    enum class Refusal {
        None,
        Unknown,        // no record with that Id
        Classification, // a field or a microthesaurus (level 1 or 2)
        NoDescriptor,   // a non-descriptor that refers to no descriptor
    };
    // What choosing record `ref` chooses: a descriptor itself, a non-descriptor its `vidi`
    // descriptor, a UF reference its record. `via` is the record the choice went through.
    struct Choice {
        Refusal refusal = Refusal::None;
        int32_t descriptor = -1;
        int32_t via = -1;
    };
    Choice Resolve(int32_t ref) const;

    // The descriptor's term as the candidate lists show it (UTF-8); empty for an unknown Id.
    std::string Term(int32_t id) const;
    bool Knows(int32_t id) const;
    // The microthesaurus (level 2) and field (level 1) above a record, -1 when none.
    int32_t Microthesaurus(int32_t id) const { return AncestorAt(id, 2); }
    int32_t Field(int32_t id) const { return AncestorAt(id, 1); }

    // The warnings of one entry.
    struct Check {
        bool known = true;                  // the open thesaurus has the Id
        std::vector<int32_t> broaderChosen; // chosen broader terms of a chosen descriptor
        bool twice = false;                 // chosen through two or more records
    };
    // One per entry, in the record's order.
    std::vector<Check> Checks(const CRecord& record) const;
    // The warnings as a short line: "BT 10086; via 10087 10101; unknown Id".
    static std::string Notes(const CRecord::Entry& entry, const Check& check);

private:
    int32_t AncestorAt(int32_t id, int32_t level) const;
    // Every broader term of a descriptor, through its `bt` chain and its extra broader
    // terms (RT-BT links), the descriptor itself not counted.
    std::vector<int32_t> Broader(int32_t id) const;

    const CEurovocTree& tree;
};
