/*
 * Exercises CPopuni, which loads a gzip lexicon and answers lookups, and the hash map and hash
 * declared with it. Good input comes from BuildLexicon or, where exact bytes matter, from
 * rawLexicon and writeGz, which can also store what the builder would merge. The damage tests
 * start from one valid image, change or cut it, and expect an exception from the constructor, so
 * checking happens at load time and not at lookup. The remaining tests fix the progress calls, the
 * memory used for false sizes and the hash values.
 */
#include "morphology/Popuni.h"

#include <gtest/gtest.h>

#include "RawLexicon.h"
#include "morphology/LexiconBuilder.h"
#include "tests/TestDir.h"
#include "text/StringUtils.h"

#include <random>

#if defined(__linux__)
#include <sys/resource.h>
#endif

namespace {

// Lookups take and return ISO-8859-2, while the literals here are UTF-8, so words with Croatian
// letters are converted on both sides of a comparison.
std::string iso(const std::string& utf8) {
    static CStringUtils::CStringConverter c("UTF-8", "ISO-8859-2");
    return c.Convert(utf8);
}

// Builds without derived patterns, so the patterns seen in the tests are those written in the
// fixture.
std::string buildSmall(const std::filesystem::path& dir) {
    const std::string out = (dir / "small.bin.gz").string();
    BuildLexicon(std::string(LUMO_TEST_DATA_DIR) + "/data/lexicon-small.tsv", out, {});
    return out;
}

TEST(Popuni, LooksUpLowerCasedFormsOfTheBuiltFixture) {
    const auto dir = testDir();
    // The path string is a temporary, but it lives until the constructor has returned, so the
    // pointer stays valid for the whole load.
    CPopuni lex(buildSmall(dir).c_str(), nullptr);
    // The lemma is null where nothing is to be found and is read only for found words.
    struct Case {
        const char* word;
        bool found;
        const char* lowered;
        const char* lemma;
    } cases[] = {
        {"Knjigu", true, "knjigu", "knjiga"},
        {"KNJIGA", true, "knjiga", "knjiga"}, // stored from "Knjiga", lower-cased by the builder
        {"ŠKOLE", true, "škole", "škola"},
        {"je", false, "je", nullptr}, // two bytes: never looked up although it is in the file
        {"Je", false, "je", nullptr},
        {"ab", false, "ab", nullptr},
        {"xyzzy", false, "xyzzy", nullptr},
        {"", false, "", nullptr},
    };
    for (const auto& c : cases) {
        CPodaci r;
        EXPECT_EQ(lex.lookup(iso(c.word), r), c.found) << c.word;
        // The lower-cased word is filled in even when the lookup fails, also for words too short
        // to be looked up.
        EXPECT_EQ(r.word, iso(c.lowered)) << c.word;
        if (c.found) {
            ASSERT_FALSE(r.lemmas.empty()) << c.word;
            EXPECT_EQ(r.lemmas[0].lemma, iso(c.lemma)) << c.word;
        } else {
            // A failed lookup must leave the three lists empty, so a caller can read the record
            // without looking at the result first.
            EXPECT_TRUE(r.lemmas.empty() && r.lemmaPatterns.empty() && r.extraStrings.empty());
        }
    }
}

TEST(Popuni, WordMayBeTheRecordsOwnField) {
    const auto dir = testDir();
    CPopuni lex(buildSmall(dir).c_str(), nullptr);
    CPodaci r;
    r.word = iso("Kuće");
    // The argument refers to the very field that lookup overwrites with the lower-cased word.
    // Clearing the record before reading the argument would lose the word, and this call would
    // then fail.
    ASSERT_TRUE(lex.lookup(r.word, r));
    EXPECT_EQ(r.word, iso("kuće"));
    ASSERT_EQ(r.lemmas.size(), 1u);
    // Both tags belong to a single lemma, so they are gathered under it in file order.
    EXPECT_EQ(r.lemmas[0].tags, (std::vector<std::string>{"n.f.sg.gen", "n.f.pl.nom"}));
    EXPECT_EQ(r.lemmaPatterns, std::vector<std::string>{iso("kuć{a|e}")});
}

TEST(Popuni, DecodesRecordsAsStored) {
    const auto dir = testDir();
    // Strings: 0 "kuca", 1 "A", 2 "B", 3 "t1", 4 "t2", 5 "pat", 6 "x", 7 "nula", 8 "dupl"
    const std::vector<std::string> strings = {"kuca", "A", "B",    "t1",  "t2",
                                              "pat",  "x", "nula", "dupl"};
    std::vector<RawRecord> records(4);
    // Pairs are (lemma number, tag number). Only neighbouring pairs with the same lemma are
    // joined: A/t1, A/t2, B/t1, A/t1 decode to A with t1 and t2, then B with t1, then A again with
    // t1.
    records[0].lemmaTags = {{1, 3}, {1, 4}, {2, 3}, {1, 3}}; // A A B A
    records[0].patterns = {5, 5};                            // duplicate pattern
    // Repeats are dropped and the first order kept, so 6, 6, 5 gives "x", "pat".
    records[0].extras = {6, 6, 5};
    // records[1]: all three counts 0
    records[2].lemmaTags = {{1, 3}, {1, 3}}; // both entries name the same tag
    records[3].lemmaTags = {{2, 4}};         // a later record of "dupl"
    std::vector<RawRecord> withFirstDupl = {records[0], records[1], records[2], records[3]};
    const std::string path = (dir / "raw.bin.gz").string();
    // Records belong to forms by position: the numbers 0, 7, 8, 8 name "kuca", "nula" and twice
    // "dupl", so the last two records compete for one form.
    writeGz(path, rawLexicon(strings, {0, 7, 8, 8}, withFirstDupl));
    CPopuni lex(path.c_str(), nullptr);

    CPodaci r;
    ASSERT_TRUE(lex.lookup("kuca", r));
    ASSERT_EQ(r.lemmas.size(), 3u);
    EXPECT_EQ(r.lemmas[0].lemma, "A");
    EXPECT_EQ(r.lemmas[0].tags, (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(r.lemmas[1].lemma, "B");
    EXPECT_EQ(r.lemmas[2].lemma, "A");
    EXPECT_EQ(r.lemmas[2].tags, std::vector<std::string>{"t1"});
    EXPECT_EQ(r.lemmaPatterns, std::vector<std::string>{"pat"});
    EXPECT_EQ(r.extraStrings, (std::vector<std::string>{"x", "pat"}));

    CPodaci empty;
    // A form with an empty record is still found, which sets it apart from an unknown word, where
    // lookup returns false.
    EXPECT_TRUE(lex.lookup("NULA", empty));
    EXPECT_TRUE(empty.lemmas.empty() && empty.lemmaPatterns.empty() && empty.extraStrings.empty());

    CPodaci later;
    ASSERT_TRUE(lex.lookup("dupl", later));
    ASSERT_EQ(later.lemmas.size(), 1u);
    EXPECT_EQ(later.lemmas[0].lemma, "B"); // the later record of a duplicate form wins
    EXPECT_EQ(later.lemmas[0].tags, std::vector<std::string>{"t2"});
}

// The number of calls is fixed whatever the size of the lexicon, so a caller can scale a progress
// bar by it. Changing the loader's steps must keep the total.
TEST(Popuni, CallsProgressExactlyTwentyThreeTimes) {
    const auto dir = testDir();
    const std::string emptyPath = (dir / "empty.bin.gz").string();
    writeGz(emptyPath, rawLexicon({}, {}, {}));
    const std::string small = buildSmall(dir);
    // The first file has no strings, forms or records at all, and must still bring the full number
    // of calls.
    for (const std::string& path : {emptyPath, small}) {
        int calls = 0;
        CPopuni lex(path.c_str(), [&calls] { ++calls; });
        EXPECT_EQ(calls, 23) << path;
    }
    CPopuni quiet(emptyPath.c_str(), nullptr); // a null progress function is never called
    EXPECT_EQ(quiet.formCount(), 0u);
}

TEST(Popuni, MissingFileThrowsBeforeAnyProgress) {
    const auto dir = testDir();
    int calls = 0;
    EXPECT_THROW(CPopuni((dir / "absent.bin.gz").string().c_str(), [&calls] { ++calls; }),
                 CPopuni::FileNotFoundException);
    // The file is opened before any progress is reported, so a caller sees no movement for a file
    // that is not there.
    EXPECT_EQ(calls, 0);
}

// Damaged and hostile files are rejected with the lexicon's own error, never read past.
TEST(Popuni, RejectsDamagedFiles) {
    const auto dir = testDir();
    const std::vector<std::string> strings = {"kuca", "A", "t"};
    RawRecord rec;
    rec.lemmaTags = {{1, 2}};
    rec.patterns = {1};
    rec.extras = {2};
    const std::string good = rawLexicon(strings, {0}, {rec});

    // Works on a copy and overwrites four bytes in place, so the image keeps its length and only
    // the chosen number is wrong.
    auto withU32 = [](std::string bytes, std::size_t at, uint32_t v) {
        std::string b;
        putU32(b, v);
        bytes.replace(at, 4, b);
        return bytes;
    };
    // Offsets in the image: string count at 0, pool size at 4, nine pool bytes from 8, form count
    // at 17, the form number at 21, the size of the record area at 25 and the area itself at 29.
    const std::size_t poolSize = 5 + 2 + 2;           // "kuca\0A\0t\0"
    const std::size_t formsAt = 8 + poolSize;         // formCount
    const std::size_t recordSizeAt = formsAt + 4 + 4; // after one form number
    // Within the record, a count byte comes before each of the three lists: lemma at +1, tag at
    // +5, pattern count at +9, pattern at +10, extra count at +14, extra at +15, 19 bytes in all.
    // A claimed area size of 10 therefore ends just before the pattern number.
    const std::size_t areaAt = recordSizeAt + 4;
    // With three strings the valid numbers are 0 to 2, so 3 is the first one out of range. The
    // cases use that edge as well as very large values, because a check that is off by one would
    // pass only the large ones.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty stream", ""},
        {"cut in the header", good.substr(0, 6)},
        {"cut in the pool", good.substr(0, 8 + 3)},
        {"cut in the form numbers", good.substr(0, formsAt + 6)},
        {"cut in the records", good.substr(0, good.size() - 2)},
        {"form string number at stringCount", withU32(good, formsAt + 4, 3)},
        {"form string number huge", withU32(good, formsAt + 4, 0xFFFFFFFFu)},
        {"lemma number at stringCount", withU32(good, areaAt + 1, 3)},
        {"tag number past stringCount", withU32(good, areaAt + 5, 100)},
        {"pattern number at stringCount", withU32(good, areaAt + 10, 3)},
        {"extra number at stringCount", withU32(good, areaAt + 15, 3)},
        {"record runs past the area", withU32(good, recordSizeAt, 10)},
        {"more records than the area holds", rawLexicon(strings, {0, 0}, {rec})},
        {"too few terminated strings", withU32(good, 0, 4)},
        {"pool without final NUL",
         [&] {
             // Overwrites the NUL of the last string, at offset 16, so that string has no end
             // inside the pool.
             std::string b = good;
             b[8 + poolSize - 1] = 'x';
             return b;
         }()},
        {"pool size claims 4 GB", withU32(good, 4, 0xFFFFFFF0u)},
        {"form count claims 4 G", withU32(good, formsAt, 0xFFFFFFFFu)},
        {"record size claims 4 GB", withU32(good, recordSizeAt, 0xFFFFFFFFu)},
        {"negative count byte",
         [&] {
             std::string b = good;
             // Counts are signed bytes, so 0x80 reads as -128 and must be refused before it is
             // used as a length.
             b[areaAt] = static_cast<char>(0x80);
             return b;
         }()},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = (dir / ("d" + std::to_string(n++) + ".bin.gz")).string();
        writeGz(path, c.bytes);
        EXPECT_THROW(CPopuni(path.c_str(), nullptr), CPopuni::DamagedFileException) << c.name;
    }
    const std::string path = (dir / "good.bin.gz").string();
    // The unchanged image loads, so each rejection above is due to its one change.
    writeGz(path, good);
    CPopuni lex(path.c_str(), nullptr);
    CPodaci r;
    EXPECT_TRUE(lex.lookup("kuca", r));
}

// A record area of many megabytes arrives in slices while the records are walked: damage
// early, late and at the very end is found, and a whole area loads.
TEST(Popuni, RejectsDamageAnywhereInALargeRecordArea) {
    const auto dir = testDir();
    constexpr uint32_t forms = 200000;
    std::vector<std::string> strings = {"lema", "oznaka"};
    std::vector<uint32_t> formNumbers;
    std::vector<RawRecord> records;
    RawRecord rec;
    rec.lemmaTags = {{0, 1}, {0, 1}, {0, 1}};
    for (uint32_t i = 0; i < forms; ++i) {
        strings.push_back("oblik" + std::to_string(i));
        // Strings 0 and 1 are the shared lemma and tag, so form i has string number i + 2.
        formNumbers.push_back(i + 2);
        records.push_back(rec);
    }
    const std::string good = rawLexicon(strings, formNumbers, records);
    // One count byte and three pairs of eight bytes, then two zero counts that need one byte each:
    // 27 bytes a record, 5.4 MB for the 200,000 records.
    const std::size_t recordBytes = 3 + 3 * 8;
    // The record area is the last part of the image, so its start is found by counting back from
    // the end.
    const std::size_t areaAt = good.size() - forms * recordBytes;
    auto badLemmaAt = [&](std::size_t record) {
        std::string b = good;
        // Skips the record's count byte, so the four bytes set next are its first lemma number.
        // All four are 0xFF, far above any valid string number.
        const std::size_t at = areaAt + record * recordBytes + 1;
        b[at] = b[at + 1] = b[at + 2] = b[at + 3] = static_cast<char>(0xFF);
        return b;
    };
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"bad lemma number in the first record", badLemmaAt(0)},
        {"bad lemma number half way", badLemmaAt(forms / 2)},
        {"bad lemma number in the last record", badLemmaAt(forms - 1)},
        {"cut half way through the area", good.substr(0, areaAt + forms / 2 * recordBytes)},
        {"cut one byte short", good.substr(0, good.size() - 1)},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = (dir / ("big" + std::to_string(n++) + ".bin.gz")).string();
        writeGz(path, c.bytes);
        int calls = 0;
        EXPECT_THROW(CPopuni(path.c_str(), [&calls] { ++calls; }), CPopuni::DamagedFileException)
            << c.name;
        // A failed load must stop short of the final call, or a caller would have shown the
        // progress as complete.
        EXPECT_LT(calls, 23) << c.name;
    }
    const std::string path = (dir / "big.bin.gz").string();
    writeGz(path, good);
    CPopuni lex(path.c_str(), nullptr);
    CPodaci r;
    // This is the last form, so its record was read from the end of the area. Its three equal
    // pairs come out as one lemma.
    EXPECT_TRUE(lex.lookup("oblik199999", r));
    ASSERT_EQ(r.lemmas.size(), 1u);
    EXPECT_EQ(r.lemmas[0].lemma, "lema");
}

#if defined(__linux__)
// Peak resident memory of the process so far, in bytes.
uint64_t peakResident() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes. It is a high-water mark and does not fall when memory is
    // released.
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}
#endif

// A header may claim anything; what the loader holds stays near what actually arrives. Each
// file carries 1 MB of incompressible bytes after its header, so the size budget alone (which
// grows with the compressed size) does not refuse the claim.
TEST(Popuni, HostileClaimsCostNoMoreThanTheBytesBehindThem) {
    const auto dir = testDir();
    std::string noise(1u << 20, '\0');
    // A fixed seed gives the same bytes in each run, and pseudo-random bytes hardly compress.
    std::mt19937 random(17);
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    auto header = [](std::initializer_list<uint32_t> values) {
        std::string b;
        for (uint32_t v : values) {
            putU32(b, v);
        }
        return b;
    };
    // The last case is valid up to its claim: one string in a one-byte pool, which the first nine
    // bytes hold, then 1,000,000 form numbers of zero in 4,000,000 bytes. Only the record area
    // after that claims far more than follows.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        // 10^9 strings in a 1 GB pool: the string table alone would be 4 GB.
        {"10^9 strings", header({1000000000u, 1000000000u}) + noise},
        {"1 GB pool", header({1, 1000000000u}) + noise},
        // One empty string, then 100 M forms whose numbers all name it.
        {"1 GB record area", header({1, 1, 0}).substr(0, 9) + header({1000000u}) +
                                 std::string(4000000, '\0') + header({1000000000u}) + noise},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = (dir / ("h" + std::to_string(n++) + ".bin.gz")).string();
        writeGz(path, c.bytes);
#if defined(__linux__)
        // Since the peak never goes down, the difference taken below is what this load added to
        // the highest use so far.
        const uint64_t before = peakResident();
#endif
        EXPECT_THROW(CPopuni(path.c_str(), nullptr), CPopuni::DamagedFileException) << c.name;
#if defined(__linux__)
        // Well below the 1 GB the headers claim, so reserving memory from the claim alone would
        // fail here.
        EXPECT_LT(peakResident() - before, uint64_t{200} << 20) << c.name;
#endif
    }
}

TEST(Popuni, RefusesWhatIsNotARegularFile) {
    const auto dir = testDir();
    // A directory exists but is reported like a missing file, as callers have no use for the
    // difference.
    EXPECT_THROW(CPopuni(dir.string().c_str(), nullptr), CPopuni::FileNotFoundException);
    // A device never ends; without the check this would read for ever.
    if (std::filesystem::exists("/dev/urandom")) {
        EXPECT_THROW(CPopuni("/dev/urandom", nullptr), CPopuni::FileNotFoundException);
    }
}

TEST(Popuni, HashStartsWithTheFixedTable) {
    // The hash starts at 0 and for each byte becomes three times its value plus the byte's table
    // entry, so the empty string gives 0 and a single byte gives its entry alone. For the two-byte
    // string that is 0x088AA102 * 3 + 0x3D38509B = 0x56D833A1.
    const CCalcHashDefault<const char*> h;
    EXPECT_EQ(h(""), 0u);
    EXPECT_EQ(h("\x01"), 0x088AA102u);
    EXPECT_EQ(h("\x01\x02"), 0x088AA102u * 3u + 0x3D38509Bu);
    CHashMap<const char*, char*, 13, CCalcHashDefault<const char*>> map;
    // Asking with contains must not add the key; the final size of 1 counts only the one that
    // operator[] added.
    EXPECT_FALSE(map.contains("a"));
    EXPECT_EQ(map["a"], nullptr); // operator[] of an absent key adds a null value
    EXPECT_TRUE(map.contains("a"));
    EXPECT_EQ(map.size(), 1u);
}

} // namespace
