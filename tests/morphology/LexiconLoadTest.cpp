/*
 * Checks that loading through CLexiconLoad cannot be told apart from constructing CPopuni
 * directly. For each of five paths, both ways run under run(), which turns the ending into text,
 * and fill a Seen; the two records must be equal. The direct load is the reference, so expected
 * endings are not spelled out. A CLexiconLoad is constructed, asked through opened() whether the
 * start went well, and then gives up the lexicon through take().
 */
#include "morphology/LexiconLoad.h"

#include <gtest/gtest.h>

#include "RawLexicon.h"
#include "morphology/LexiconBuilder.h"
#include "tests/TestDir.h"

#include <fstream>
#include <thread>

namespace {

// What a load shows its caller: the progress calls and how it ended.
struct Seen {
    int calls = 0;
    // Set once a progress call arrives on a thread other than the one that started the load.
    bool otherThread = false;
    std::string ended = "loaded"; // or the exception's class
    // Separates a failure at the start from one during loading, which the exception's class alone
    // would not show.
    bool threwBeforeProgress = false;
    // Compares the members one by one, so a single check covers the whole record.
    bool operator==(const Seen&) const = default;
};

// Only the two lexicon exceptions become text. Anything else passes through and fails the test,
// and "loaded" stays when nothing is thrown.
template <class Work> void run(Seen& seen, Work work) {
    try {
        work();
    } catch (const CPopuni::FileNotFoundException&) {
        seen.ended = "FileNotFoundException";
    } catch (const CPopuni::DamagedFileException&) {
        seen.ended = "DamagedFileException";
    }
}

// The load beside the caller shows what the load in place shows, and finds the same words.
TEST(LexiconLoad, ShowsWhatALoadInPlaceShows) {
    const auto dir = testDir();
    const std::string small = (dir / "small.bin.gz").string();
    BuildLexicon(std::string(LUMO_TEST_DATA_DIR) + "/data/lexicon-small.tsv", small, {});
    const std::string empty = (dir / "empty.bin.gz").string();
    writeGz(empty, rawLexicon({}, {}, {}));
    std::string whole;
    {
        std::ifstream in(small, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string cut = (dir / "cut.bin.gz").string();
    // Half of a real lexicon: the file exists and starts properly, but its data ends too early.
    std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() / 2);
    const std::string nothing = (dir / "nothing.bin.gz").string();
    // Opening the stream is what creates this file, with no bytes in it.
    std::ofstream(nothing, std::ios::binary).flush();
    const std::string absent = (dir / "absent.bin.gz").string();

    for (const std::string& path : {small, empty, cut, nothing, absent}) {
        SCOPED_TRACE(path);
        const std::thread::id caller = std::this_thread::get_id();
        Seen inPlace;
        run(inPlace, [&] {
            CPopuni lex(path.c_str(), [&] {
                ++inPlace.calls;
                // The |= keeps an earlier true, so one call from a wrong thread is enough.
                inPlace.otherThread |= std::this_thread::get_id() != caller;
            });
        });
        // A direct load has no separate opening step, so an early failure is recognised by an
        // exception without any progress call.
        inPlace.threwBeforeProgress = inPlace.ended != "loaded" && inPlace.calls == 0;

        Seen beside;
        std::unique_ptr<CPopuni> lex;
        run(beside, [&] {
            CLexiconLoad load(path);
            try {
                // The equality check below thus requires opened() to throw for exactly those files
                // where the direct load fails before its first progress call.
                load.opened();
            } catch (...) {
                beside.threwBeforeProgress = true;
                // Thrown on so that run() can still record the class.
                throw;
            }
            // The lexicon is kept outside the lambda and is used below, after the load object is
            // gone.
            lex = load.take([&] {
                ++beside.calls;
                beside.otherThread |= std::this_thread::get_id() != caller;
            });
        });
        EXPECT_EQ(beside, inPlace) << beside.ended << " " << beside.calls;
        // Progress must be reported on the thread that calls take(), so a caller's progress
        // function needs no locking.
        EXPECT_FALSE(beside.otherThread);
        if (path == small) {
            ASSERT_TRUE(lex);
            CPopuni reference(path.c_str(), nullptr);
            for (const char* word : {"knjigu", "Pisati", "nema"}) {
                CPodaci a;
                CPodaci b;
                EXPECT_EQ(lex->lookup(word, a), reference.lookup(word, b)) << word;
                EXPECT_EQ(a.lemmas.size(), b.lemmas.size()) << word;
            }
        }
    }
}

// A load nobody takes is waited for and dropped.
TEST(LexiconLoad, ALoadNotTakenEndsWithItsOwner) {
    // Neither opened() nor take() is called here. One load would succeed and the other has no
    // file, so a failure that nobody asks about must not escape from the constructor or the
    // destructor either.
    const auto dir = testDir();
    const std::string empty = (dir / "empty.bin.gz").string();
    writeGz(empty, rawLexicon({}, {}, {}));
    { CLexiconLoad load(empty); }
    { CLexiconLoad load((dir / "absent.bin.gz").string()); }
}

} // namespace
