// The CDS/ISIS thesaurus loader on a database pair made from one input.
#include "fuzz/FuzzSupport.h"
#include "fuzz/TreeWalk.h"
#include "storage/EurovocISISTree.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const fuzz::IsisPair pair = fuzz::SplitIsis(data, size);
    fuzz::WriteInput("ths.mst", pair.mst);
    const std::string xrf = fuzz::WriteInput("ths.xrf", pair.xrf);
    CEurovocISISTree tree;
    if (fuzz::LoadChecked(tree, xrf)) {
        fuzz::WalkTree(tree);
    }
    return 0;
}
