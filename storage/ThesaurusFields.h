#pragma once

#include "thesaurus/EurovocTree.h"

#include <cstddef>
#include <cstdint>

// The fields of a thesaurus record, by ISIS tag, and where each goes in a node: the one table
// both loaders fill nodes by. A source gives a field's values in the forms the table asks for:
//   Term(std::string&)  the term text composed from subfields 'a' to 'h'
//   Text()              the whole field text
//   WholeNumber()       the whole field text as a number
//   Number()            the number in subfield '1'
//   Link()              target from subfield '1', qualifier from '0'
//   Kind()              the first byte of subfield '6', 0 when there is none
namespace ThesaurusFields {

enum Tag : int32_t {
    kTermHr = 250,
    kLabel = 251,
    kTermEn = 258,
    kNoteHr = 330,
    kNoteEn = 338,
    kVidi = 400,
    kPrije = 430,
    kPoslije = 440,
    kUfHr = 450,
    kUfEn = 458,
    kBt = 461,
    kPrednaslov = 522,
    kRt = 550,
    kRtNt = 553,
    kRtBt = 556,
    kPodrucje = 561,
    kPotpodrucje = 562,
    kHeadLine = 800,
    kId = 900,
    kKind = 901,
    kLevel = 909,
};

// Makes room for `count` fields `tag` in the list of `node` they go to, so that a loader that
// knows a record's fields before storing them fills each list without regrowing it.
inline void Reserve(CEurovocTree::CNode& node, int32_t tag, std::size_t count) {
    switch (tag) {
    case kNoteHr:
        node.sn[0].reserve(count);
        break;
    case kNoteEn:
        node.sn[1].reserve(count);
        break;
    case kUfHr:
        node.uf[0].reserve(count);
        break;
    case kUfEn:
        node.uf[1].reserve(count);
        break;
    case kHeadLine:
        node.headLines.reserve(count);
        break;
    case kPrije:
        node.prije.reserve(count);
        break;
    case kPoslije:
        node.poslije.reserve(count);
        break;
    case kRt:
        node.rt.reserve(count);
        break;
    case kRtNt:
        node.rtNt.reserve(count);
        break;
    case kRtBt:
        node.rtBt.reserve(count);
        break;
    default:
        break;
    }
}

// Stores field `tag` of the record being read into `node`; other tags are ignored.
template <typename Source> void Store(CEurovocTree::CNode& node, int32_t tag, Source& source) {
    switch (tag) {
    case kTermHr:
        source.Term(node.term[0]);
        break;
    case kTermEn:
        source.Term(node.term[1]);
        break;
    case kLabel:
        node.label = source.Text();
        break;
    case kNoteHr:
        source.Term(node.sn[0].emplace_back());
        break;
    case kNoteEn:
        source.Term(node.sn[1].emplace_back());
        break;
    case kUfHr:
        source.Term(node.uf[0].emplace_back());
        break;
    case kUfEn:
        source.Term(node.uf[1].emplace_back());
        break;
    case kHeadLine:
        node.headLines.push_back(source.Text());
        break;
    case kVidi:
        node.vidi = source.Number();
        break;
    case kBt:
        node.bt = source.Number();
        break;
    case kPrednaslov:
        node.prednaslov = source.Number();
        break;
    case kPodrucje:
        node.podrucje = source.Number();
        break;
    case kPotpodrucje:
        node.potpodrucje = source.Number();
        break;
    case kPrije:
        node.prije.push_back(source.Link());
        break;
    case kPoslije:
        node.poslije.push_back(source.Link());
        break;
    case kRt:
        node.rt.push_back(source.Link());
        break;
    case kRtNt:
        node.rtNt.push_back(source.Link());
        break;
    case kRtBt:
        node.rtBt.push_back(source.Link());
        break;
    case kId:
        node.id = source.WholeNumber();
        break;
    case kKind:
        node.kind = source.Kind();
        break;
    case kLevel:
        node.level = source.WholeNumber();
        break;
    default:
        break;
    }
}

} // namespace ThesaurusFields
