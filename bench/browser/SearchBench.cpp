// A keystroke in the thesaurus browser on the real EUROVOC: the search box's text changes,
// the window builds the query, resets the result list and paints it, against the bare
// operation: a scan of the same search texts, upper-cased once beforehand, for the
// upper-cased query. Ours and the baseline alternate; every figure is a median.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_browser_search
//
// Prints RESULT<TAB>workload<TAB>ours_ms<TAB>baseline_ms<TAB>ratio<TAB>goal<TAB>data<TAB>asked.
#include "bench/common/BenchResult.h"
#include "bench/common/FoldedScan.h"
#include "text/StringUtils.h"
#include "thesaurus/EurovocTree.h"
#include "ui/browser/EurovocWin.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QSignalBlocker>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

double Ms(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::filesystem::path eurovoc =
        std::filesystem::path(bench::SharedDataDir()) / "eurovoc" / "eurovoc.xml.gz";
    if (!std::filesystem::exists(eurovoc)) {
        std::fprintf(stderr, "real EUROVOC not found: no browser search rows\n");
        return 0;
    }
    // No default database in the working directory: the window starts empty.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    TEurovocWinForm form;
    form.show();
    QApplication::processEvents();
    form.OpenThesaurus(eurovoc.string(), nullptr, 0);
    QApplication::processEvents();
    auto* searchBox = form.findChild<QComboBox*>(QStringLiteral("searchBox"));
    auto* resultsView = form.findChild<QListView*>(QStringLiteral("resultsView"));
    if (!searchBox || !resultsView || !form.model()) {
        std::fprintf(stderr, "the browser has no search box, result list or thesaurus\n");
        return 1;
    }
    const std::vector<std::string> folded = bench::FoldedTexts(*form.model());
    const std::size_t records = form.model()->nodes.size() - 1;

    // One keystroke: the box held the text without its last letter, the new text arrives
    // (query and list reset), the list lays out its rows and paints the ones it shows, at
    // once rather than when the event loop comes round to it.
    auto keystroke = [&](const QString& text) {
        {
            const QSignalBlocker quiet(searchBox);
            searchBox->setEditText(text.left(text.size() - 1));
        }
        searchBox->setEditText(text);
        resultsView->doItemsLayout();
        resultsView->viewport()->repaint();
    };

    const std::string& word = bench::kKeystrokeWord;
    const std::vector<std::string> queries = bench::KeystrokeQueries();
    std::map<std::string, std::pair<double, double>> measured;
    std::string worst;
    for (const std::string& typed : queries) {
        const QString text = QString::fromUtf8(typed.c_str());
        std::string needle = typed;
        CStringUtils::ToUpperUtf8(needle);
        int64_t baseHits = 0;
        keystroke(text); // warm
        const int rows = resultsView->model()->rowCount();
        if (rows > 0 && form.convertedResultRows() == 0) {
            std::fprintf(stderr, "\"%s\": the list painted no rows\n", typed.c_str());
            return 1;
        }
        std::vector<double> ours;
        std::vector<double> base;
        for (int round = 0; round < 21; ++round) {
            ours.push_back(Ms([&] { keystroke(text); }));
            base.push_back(Ms([&] {
                               for (int i = 0; i < 10; ++i) {
                                   baseHits = bench::ScanFolded(folded, needle);
                               }
                           }) /
                           10);
        }
        if (baseHits != rows) {
            std::fprintf(stderr, "\"%s\": %d rows against the scan's %lld\n", typed.c_str(), rows,
                         static_cast<long long>(baseHits));
            return 1;
        }
        const double o = Median(ours);
        const double b = Median(base);
        std::fprintf(stderr, "\"%s\": %d rows, %.3f ms against %.3f ms (%.2fx)\n", typed.c_str(),
                     rows, o, b, o / b);
        measured[typed] = {o, b};
        if (worst.empty() || o / b > measured[worst].first / measured[worst].second) {
            worst = typed;
        }
    }
    char size[64];
    std::snprintf(size, sizeof size, "%zu records", records);
    const bench::CData data{true, "EUROVOC eurovoc.xml.gz, " + std::string(size) + ", hr slot"};
    auto row = [&](const std::string& what, const std::string& typed) {
        bench::PrintResult("browser keystroke (ms; query, list reset, paint of the list), " + what +
                               " vs a scan of the same search texts upper-cased beforehand",
                           measured[typed].first, measured[typed].second, "<= 3", data, true, 3);
    };
    row("one letter \"e\"", "e");
    row("a long word \"" + word + "\"", word);
    // The worst query gets a row of its own only when it is not one of the rows above.
    if (worst != "e" && worst != word) {
        row("worst of every prefix of \"" + word + "\" and the letters a i o s k \xC4\x8D (\"" +
                worst + "\")",
            worst);
    }
    return 0;
}
