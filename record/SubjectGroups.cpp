/*
 * Sums the candidates' evidence in nested maps by field and microthesaurus, then moves the groups
 * into vectors sorted by score. CRecordRules supplies the Ids to group by. Members are indexes, so
 * they have meaning only beside the same candidates vector.
 */
#include "record/SubjectGroups.h"

#include "record/RecordRules.h"

#include <algorithm>
#include <map>

namespace {

template <typename Group> void BestFirst(std::vector<Group>& groups) {
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        // At equal scores the group with Id -1 comes before the others.
        return a.score != b.score ? a.score > b.score : a.id < b.id;
    });
}

} // namespace

CSubjectGroups CSubjectGroups::Group(const std::vector<Evidence>& candidates,
                                     const CRecordRules& rules) {
    std::map<int32_t, std::map<int32_t, Microthesaurus>> byField;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Evidence& c = candidates[i];
        const int32_t micro = rules.Microthesaurus(c.id);
        // A microthesaurus's own field, so that one without a field Id still groups.
        const int32_t field = micro >= 0 ? rules.Field(micro) : rules.Field(c.id);
        // The first use of a key creates a zeroed group, and -1 is a key like the rest, so no
        // candidate is dropped.
        Microthesaurus& group = byField[field][micro];
        group.id = micro;
        group.count += c.count;
        group.score += c.score;
        group.members.push_back(i);
    }
    CSubjectGroups groups;
    for (auto& [fieldId, micros] : byField) {
        Field field;
        field.id = fieldId;
        for (auto& entry : micros) {
            field.count += entry.second.count;
            field.score += entry.second.score;
            field.microthesauri.push_back(std::move(entry.second));
        }
        BestFirst(field.microthesauri);
        groups.fields.push_back(std::move(field));
    }
    BestFirst(groups.fields);
    return groups;
}
