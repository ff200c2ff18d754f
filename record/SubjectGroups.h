#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CRecordRules;

// A document's candidates by subject: fields, and the microthesauri in each, with the
// evidence of their candidates summed. A microthesaurus with one candidate alone is the
// likeliest place of a false match.
struct CSubjectGroups {
    struct Evidence {
        int32_t id = -1;
        int32_t count = 0;
        double score = 0;
    };
    struct Microthesaurus {
        int32_t id = -1; // -1: candidates under no microthesaurus
        int32_t count = 0;
        double score = 0;
        std::vector<std::size_t> members; // into the candidates given, in their order
    };
    struct Field {
        int32_t id = -1; // -1: under no field
        int32_t count = 0;
        double score = 0;
        std::vector<Microthesaurus> microthesauri;
    };
    // Best summed score first, then the smaller Id.
    std::vector<Field> fields;

    static CSubjectGroups Group(const std::vector<Evidence>& candidates, const CRecordRules& rules);
};
