/*
 * Times work on a monotonic clock, reduces the timings to medians and prints them as rows. The
 * alternating measurement of plain work wraps both callables in the timer and passes them to the
 * variant for work that times itself, so warm-up and alternation are written once.
 */
#include "bench/common/BenchResult.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

namespace {

double TimeMs(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    // An even count averages the two middle values: 1, 2, 4, 9 gives 3. No timings give 0.
    return n == 0 ? 0.0 : n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

// Tabs and line ends would break the row apart.
std::string OneField(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

} // namespace

CMedians AlternatingMedians(int runs, const std::function<void()>& ours,
                            const std::function<void()>& baseline) {
    return AlternatingMediansOf(
        runs, [&] { return TimeMs(ours); }, [&] { return TimeMs(baseline); });
}

CMedians AlternatingMediansOf(int runs, const std::function<double()>& ours,
                              const std::function<double()>& baseline) {
    ours();
    baseline();
    std::vector<double> a;
    std::vector<double> b;
    for (int i = 0; i < runs; ++i) {
        a.push_back(ours());
        b.push_back(baseline());
    }
    return {Median(a), Median(b)};
}

double MedianMs(int runs, const std::function<void()>& work) {
    // There is no warm-up call here, so the first, cold run is among the timings.
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        times.push_back(TimeMs(work));
    }
    return Median(times);
}

std::string SharedDataDir() {
    const char* dir = std::getenv("LUMO_SHARED_DATA_DIR");
    // A variable that is set but empty counts as unset.
    return dir != nullptr && *dir != '\0' ? dir : LUMO_SHARED_DATA_DIR;
}

void PrintResult(const std::string& workload, double ours, double baseline, const std::string& goal,
                 const CData& data, bool realAsked, int decimals) {
    // A baseline of 0 prints the ratio 0.000 instead of dividing. The ratio comes from the
    // unrounded figures, so it can differ slightly from the quotient of the printed ones.
    std::printf("RESULT\t%s\t%.*f\t%.*f\t%.3f\t%s\t%s: %s\t%s\n", OneField(workload).c_str(),
                decimals, ours, decimals, baseline, baseline > 0 ? ours / baseline : 0.0,
                OneField(goal).c_str(), data.real ? "real" : "synthetic",
                OneField(data.what).c_str(), realAsked ? "real" : "any");
    // Flushed per row, so that rows already measured survive a later crash.
    std::fflush(stdout);
}

} // namespace bench
