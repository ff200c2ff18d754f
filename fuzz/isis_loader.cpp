// The CDS/ISIS thesaurus loader on a database pair made from one input.
#include "fuzz/FuzzSupport.h"
#include "fuzz/MemoryBound.h"
#include "fuzz/TreeWalk.h"
#include "storage/EurovocISISTree.h"

#include <cstddef>
#include <cstdint>

namespace {
constexpr int64_t kBytesPerInputByte = 256;
constexpr int64_t kFixedBytes = int64_t{16} << 20;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const fuzz::IsisPair pair = fuzz::SplitIsis(data, size);
    fuzz::WriteInput("ths.mst", pair.mst);
    const std::string xrf = fuzz::WriteInput("ths.xrf", pair.xrf);
    // The model reserves a node per cross-reference pointer (4 bytes each) and copies the
    // master file; the node of a record is larger than the record's bytes.
    const fuzz::MemoryBound bound(size, kBytesPerInputByte, kFixedBytes);
    CEurovocISISTree tree;
    if (fuzz::LoadChecked(tree, xrf)) {
        fuzz::WalkTree(tree);
    }
    return 0;
}
