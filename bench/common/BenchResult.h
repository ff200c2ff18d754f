// What every benchmark shares, so that all rows are measured and reported alike.
//
// A row is one line on standard output:
//   RESULT<TAB>workload<TAB>ours<TAB>baseline<TAB>ratio<TAB>goal<TAB>data<TAB>asked
// goal:  "<= R" bounds the ratio, "< N ms" bounds ours in ms; clauses joined by ", ", a
//        remark in parentheses may follow a clause; any other text is no goal.
// data:  "real: what" or "synthetic: what" names the data the row ran on.
// asked: "real" when the goal counts only on real data, "any" otherwise.
// bench/run turns these into its table and decides met / missed; a row asked for real data
// that ran on synthetic data is never met.
#pragma once

#include <functional>
#include <string>

namespace bench {

struct CMedians {
    double ours = 0;
    double baseline = 0;
};

// Runs both once to warm caches, then `runs` times in turn, so that a change in the machine's
// load falls on both alike; the medians of each, in ms.
CMedians AlternatingMedians(int runs, const std::function<void()>& ours,
                            const std::function<void()>& baseline);

// The same for work that times itself (until the program is idle, say) and returns its ms.
CMedians AlternatingMediansOf(int runs, const std::function<double()>& ours,
                              const std::function<double()>& baseline);

// The median of `runs` timings of `work`, in ms.
double MedianMs(int runs, const std::function<void()>& work);

// The real-scale data beside the checkout: $LUMO_SHARED_DATA_DIR when set (bench/run sets it),
// else ../shared/data as seen from the source tree.
std::string SharedDataDir();

struct CData {
    bool real = false;
    std::string what;
};

// Prints one RESULT row; the ratio is ours / baseline. `realAsked`: the goal counts only on
// real data.
void PrintResult(const std::string& workload, double ours, double baseline, const std::string& goal,
                 const CData& data, bool realAsked = true, int decimals = 2);

} // namespace bench
