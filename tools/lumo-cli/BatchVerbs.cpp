/*
 * Scores many documents against one thesaurus on several threads and prints their rows in the
 * order the documents were given. RunBatch loads the lexicon, thesaurus and term index once; the
 * workers then draw document numbers from an atomic counter, call Suggest and put each Result into
 * the slot of its number. The main thread waits for the slots in turn. A document that fails makes
 * the exit status 1 but does not stop the others.
 */
#include "document/OpenDocument.h"
#include "indexing/Suggestions.h"
#include "indexing/TermIndex.h"
#include "morphology/Popuni.h"
#include "thesaurus/EurovocTree.h"
#include "tools/lumo-cli/Cli.h"
#include "util/TableText.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace cli {
namespace {

bool StandardErrorIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

// What is shared by every document: read once, then only read from by the workers.
struct Shared {
    std::unique_ptr<CPopuni> lexicon;
    std::unique_ptr<CEurovocTree> thesaurus;
    std::unique_ptr<CTermIndex> index;
};

// The rows of one document, as `suggest` prints them with the document in front; or why
// it has none.
struct Result {
    std::string rows;
    std::string error;
    bool done = false;
};

// Runs on the worker threads without a lock: the document, the suggestions and the rows are local,
// and the rest comes in by const reference. A document that cannot be read comes back as `error`;
// other exceptions go to the caller.
Result Suggest(const Shared& shared, const CTableText& table, const std::string& name,
               int32_t top) {
    Result result;
    std::unique_ptr<COpenDocument> doc;
    try {
        doc = COpenDocument::open(name, *shared.lexicon, {});
    } catch (const CXmlTree::xError& failed) {
        result.error = DocumentFailure(name, failed.reason());
        return result;
    }
    const CSuggestions found(*shared.index, doc->tree(), doc->commands());
    const auto& candidates = found.candidates();
    // A negative top means all; otherwise the smaller number counts: top 5 with 3 candidates gives
    // 3 rows, top 0 gives none.
    const std::size_t count =
        top < 0 ? candidates.size() : std::min(candidates.size(), static_cast<std::size_t>(top));
    for (std::size_t i = 0; i < count; ++i) {
        const CSuggestions::Candidate& c = candidates[i];
        char score[32];
        std::snprintf(score, sizeof score, "%.3f", c.score);
        result.rows += table.Row({{name},
                                  {std::to_string(i + 1), true},
                                  {std::to_string(c.id), true},
                                  {std::to_string(c.count), true},
                                  {score, true},
                                  {shared.thesaurus->GetTermText(c.id, false, true, false)}});
    }
    return result;
}

} // namespace

int RunBatch(const BatchOptions& options) {
    TableFormat format = TableFormat::Tsv;
    if (!CTableText::Parse(options.format, format)) {
        throw UsageError("unknown format \"" + options.format + "\"");
    }
    const std::vector<std::string> documents = ExpandDocuments(options.documents);
    Shared shared;
    try {
        shared.lexicon = std::make_unique<CPopuni>(options.lexicon.c_str(), nullptr);
    } catch (const CPopuni::FileNotFoundException&) {
        throw InputError(options.lexicon + ": lexicon not found or not readable");
    } catch (const CPopuni::DamagedFileException&) {
        throw InputError(options.lexicon +
                         ": not a valid lexicon file (damaged or of another kind)");
    }
    shared.thesaurus = OpenDatabase(options.database);
    // Has to be set before the workers start, since they read the thesaurus without a lock.
    shared.thesaurus->language = options.language;
    shared.index = std::make_unique<CTermIndex>(*shared.thesaurus, *shared.lexicon);

    const CTableText table(format, {"document", "rank", "id", "count", "score", "term"});
    const std::string header = table.Header();
    std::fwrite(header.data(), 1, header.size(), stdout);

    std::vector<Result> results(documents.size());
    std::mutex lock;
    std::condition_variable ready;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // Each number is handed out once, to whichever worker asks first; a worker ends when the
        // number it draws is past the last document.
        for (std::size_t i = next++; i < documents.size(); i = next++) {
            Result result;
            try {
                result = Suggest(shared, table, documents[i], options.top);
            } catch (const std::exception& e) {
                // An exception leaving a thread's function would end the whole process, so it
                // becomes this document's error.
                result.error = documents[i] + ": " + e.what();
            }
            const std::lock_guard<std::mutex> hold(lock);
            results[i] = std::move(result);
            // Set under the lock that the main thread holds when it tests it; one notification is
            // enough because no other thread waits.
            results[i].done = true;
            ready.notify_one();
        }
    };
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    // Never more workers than documents: with jobs 0, 3 documents on 8 processors get 3. With no
    // documents one worker starts and ends at once.
    const std::size_t jobs = std::min<std::size_t>(
        options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : processors,
        std::max<std::size_t>(documents.size(), 1));
    std::vector<std::thread> workers;
    for (std::size_t j = 0; j < jobs; ++j) {
        workers.emplace_back(work);
    }

    // Rows go out in the order given, each document's as soon as those before it are out.
    const bool progress = StandardErrorIsTerminal();
    // The progress line is blanked with spaces, not an escape code: a Windows console may
    // not know it.
    int shown = 0;
    auto blank = [&shown] {
        if (shown > 0) {
            std::fprintf(stderr, "\r%*s\r", shown, "");
            shown = 0;
        }
    };
    int status = 0;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        Result result;
        {
            std::unique_lock<std::mutex> hold(lock);
            // The notification may be for a later document, so the test looks at this one's slot;
            // if that is done already, there is no wait.
            ready.wait(hold, [&] { return results[i].done; });
            result = std::move(results[i]);
        }
        if (!result.error.empty()) {
            blank();
            std::fprintf(stderr, "lumo-cli: %s\n", result.error.c_str());
            status = 1;
        }
        std::fwrite(result.rows.data(), 1, result.rows.size(), stdout);
        if (progress) {
            // fprintf counts the carriage return too, hence the minus 1: for "3/12" it returns 5,
            // and 4 is the width that blank() has to cover.
            shown = std::fprintf(stderr, "\r%zu/%zu", i + 1, documents.size()) - 1;
        }
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    blank();
    std::fflush(stdout);
    return status;
}

} // namespace cli
