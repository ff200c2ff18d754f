/*
 * Runs the isisdump program on small databases and checks the text file it leaves. Each test gets
 * a folder of its own, writes a pair of master and cross-reference files there with CISISWriter,
 * sometimes damages their bytes, and starts the tool in that folder without arguments. The tool
 * finds the pair and names its output by itself, so the working folder is its whole input. Failing
 * runs are checked for their message and for what they leave: the earlier output unchanged or none
 * at all, and no temporary file.
 */
#include "storage/ISISWriter.h"
#include "tests/ProcessLimits.h"
#include "tests/storage/IsisLayouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kTool = std::string(LUMO_BINARY_DIR) + "/tools/isisdump/isisdump";

class IsisdumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter separates cases within one process and the test name makes the folder easy
        // to recognise. As names repeat from run to run, SetUp first deletes what an interrupted
        // run may have left.
        static std::atomic<int> counter{0};
        // Under this build: another checkout's suite may run the same case at the same time.
        dir = fs::path(LUMO_BINARY_DIR) / "test-work" /
              ("isisdump-" + std::to_string(counter++) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    int Run() {
        // The result is a raw wait status: 0 stands for success, but exit code 1 is not returned
        // as 1, so a test that needs the code has to decode it.
        return std::system(("cd '" + dir.string() + "' && '" + kTool + "' 2>stderr.txt").c_str());
    }
    // A missing file reads as empty, which is why tests check with fs::exists where the difference
    // matters.
    std::string Read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Write(const CISISWriter& writer, const std::string& mst = "ths.mst",
               const std::string& xrf = "ths.xrf") {
        writer.Write(dir / mst, dir / xrf);
    }

    fs::path dir;
};

CISISWriter::CRecord Record(std::vector<CISISWriter::CField> fields) {
    CISISWriter::CRecord record;
    record.fields = std::move(fields);
    return record;
}

} // namespace

TEST_F(IsisdumpTest, WritesRecordsByteForByte) {
    CISISWriter writer;
    writer.AddRecord(Record({{900, "123"}, {250, "^aX"}}));
    writer.AddRecord(Record({}));
    // The bytes 9F 86 are not UTF-8 and have to come out unconverted. The length 3 keeps the zero
    // byte in the field; the dump writes that field only up to the zero, as "a".
    writer.AddRecord(Record({{250, "^a\x9F\x86^cq"}, {250, "two"}, {800, std::string("a\0b", 3)}}));
    CISISWriter::CRecord deleted = Record({{900, "4"}});
    // A deleted record and one with status 1 are treated differently: the first leaves just its
    // header in the dump, the second is written with its fields.
    deleted.deleted = true;
    writer.AddRecord(deleted);
    CISISWriter::CRecord inactive = Record({{900, "5"}});
    inactive.status = 1;
    writer.AddRecord(inactive);
    Write(writer);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Read("formatirani_izlaz.txt"),
              "[RECORD 1]\n<900>123</900>\n<250>^aX</250>\n\n\n"
              "[RECORD 2]\n\n\n"
              "[RECORD 3]\n<250>^a\x9F\x86^cq</250>\n<250>two</250>\n<800>a</800>\n\n\n"
              "[RECORD 4]\n\n\n" // no record behind a deleted pointer
              "[RECORD 5]\n<900>5</900>\n\n\n");
    EXPECT_EQ(Read("stderr.txt"), "");
}

TEST_F(IsisdumpTest, SecondCrossReferenceBlock) {
    CISISWriter writer;
    // A cross-reference block has 512 bytes: 4 for its number and 127 pointers of 4 bytes. Record
    // 128 is therefore the first one whose pointer lies in the second block.
    for (int mfn = 1; mfn <= 128; ++mfn) {
        writer.AddRecord(Record({{900, std::to_string(mfn)}}));
    }
    Write(writer);
    ASSERT_EQ(Run(), 0);
    const std::string out = Read("formatirani_izlaz.txt");
    EXPECT_NE(out.find("[RECORD 127]\n<900>127</900>\n\n\n[RECORD 128]\n<900>128</900>\n\n\n"),
              std::string::npos);
}

// No database is an error that leaves the last output alone; an empty one, an empty file.
TEST_F(IsisdumpTest, AMissingDatabaseFailsAnEmptyOneGivesAnEmptyFile) {
    // An earlier dump is put in place so that the failing run has something it could destroy.
    std::ofstream(dir / "formatirani_izlaz.txt") << "the last dump";
    EXPECT_NE(Run(), 0);
    EXPECT_EQ(Read("stderr.txt"), "isisdump: ths.mst: No such file or directory\n");
    EXPECT_EQ(Read("formatirani_izlaz.txt"), "the last dump");
    Write(CISISWriter()); // NXTMFN 1
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Read("formatirani_izlaz.txt"), "");
}

TEST_F(IsisdumpTest, ThePairIsFoundInAnyLetterCase) {
    CISISWriter writer;
    writer.AddRecord(Record({{900, "1"}}));
    for (const auto& [mst, xrf] : {std::pair{"ths.MST", "ths.XRF"}, {"THS.MST", "THS.XRF"}}) {
        SCOPED_TRACE(mst);
        Write(writer, mst, xrf);
        ASSERT_EQ(Run(), 0);
        EXPECT_EQ(Read("formatirani_izlaz.txt"), "[RECORD 1]\n<900>1</900>\n\n\n");
        // Each pass removes its pair, so that the next one can only succeed by finding the other
        // spelling.
        fs::remove(dir / mst);
        fs::remove(dir / xrf);
    }
}

TEST_F(IsisdumpTest, DamagedFilesStayInside) {
    CISISWriter writer;
    for (int mfn = 1; mfn <= 3; ++mfn) {
        writer.AddRecord(Record({{900, std::to_string(mfn)}}));
    }
    Write(writer);
    std::string mst = Read("ths.mst");
    // NXTMFN occupies bytes 4 to 7, lowest byte first. Three records make it 4, and setting its
    // top byte turns that into 0x7f000004.
    mst[7] = '\x7f';     // NXTMFN far past the cross-reference file
    mst.resize(64 + 20); // and the master file cut inside record 1
    std::ofstream(dir / "ths.mst", std::ios::binary | std::ios::trunc) << mst;
    ASSERT_EQ(Run(), 0);
    const std::string out = Read("formatirani_izlaz.txt");
    // The 33 characters are two bare headers of 13, line breaks included, and the 7 of "[RECORD".
    // Records that cannot be read still get their header.
    EXPECT_EQ(out.substr(0, 33), "[RECORD 1]\n\n\n[RECORD 2]\n\n\n[RECORD");
    EXPECT_EQ(out.find("<900>"), std::string::npos);
    // The cross-reference file has a single block with 127 pointers, so the dump has to end there,
    // whatever NXTMFN claims.
    EXPECT_NE(out.find("[RECORD 127]\n\n\n"), std::string::npos); // one block's worth, no more
    EXPECT_EQ(out.find("[RECORD 128]"), std::string::npos);
}

TEST_F(IsisdumpTest, WritesThroughALinkToItsFile) {
    CISISWriter writer;
    writer.AddRecord(Record({{900, "1"}}));
    Write(writer);
    std::ofstream(dir / "kept.txt") << "old";
    fs::create_symlink(dir / "kept.txt", dir / "formatirani_izlaz.txt");
    ASSERT_EQ(Run(), 0);
    // Renaming a finished temporary over the link's own name would replace the link with a plain
    // file; the link has to stay and its target has to receive the text.
    EXPECT_TRUE(fs::is_symlink(dir / "formatirani_izlaz.txt"));
    EXPECT_EQ(Read("kept.txt"), "[RECORD 1]\n<900>1</900>\n\n\n");
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

TEST_F(IsisdumpTest, OutputThatCannotBeCreatedFails) {
    // An empty database dumps without error, so the failure can only come from the output, whose
    // name is taken by a folder.
    Write(CISISWriter());
    fs::create_directory(dir / "formatirani_izlaz.txt");
    EXPECT_NE(Run(), 0);
    const std::string message = Read("stderr.txt");
    EXPECT_NE(message.find("formatirani_izlaz.txt"), std::string::npos);
    EXPECT_NE(message.find("Is a directory"), std::string::npos) << message; // the reason
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// The disk full midway: the previous output stays as it was, and no temporary is left.
TEST_F(IsisdumpTest, AFullDiskLeavesThePreviousOutput) {
    CISISWriter writer;
    for (int mfn = 1; mfn <= 500; ++mfn) {
        // Each record adds more than 100 characters to the dump, so 500 of them need over 50000
        // bytes and hit the limit of 16384 part of the way through.
        writer.AddRecord(Record({{900, std::to_string(mfn)}, {250, "^a" + std::string(100, 'x')}}));
    }
    Write(writer);
    std::ofstream(dir / "formatirani_izlaz.txt") << "previous";
    const int status = RunWithFileSizeLimit(16 << 10, [&] {
        const int raw = Run();
        // Decoded inside the callback so that the result can be compared with exit code 1.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Read("formatirani_izlaz.txt"), "previous");
    EXPECT_NE(Read("stderr.txt").find("formatirani_izlaz.txt"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// The layouts other ISIS builds wrote dump as the classic one does, and the classic one as
// Debian's Biblio::Isis reads it.
TEST_F(IsisdumpTest, EveryLayoutDumpsAsTheClassicOne) {
    CISISWriter writer;
    // 130 records reach into the second cross-reference block. The last field's length cycles
    // through 1, 4, 7, 10, 13, 16 and 19, so that records of odd and even length occur and padding
    // between them has to be handled.
    for (int mfn = 1; mfn <= 130; ++mfn) {
        writer.AddRecord(Record({{900, std::to_string(mfn)},
                                 {250, "^aterm " + std::to_string(mfn)},
                                 {450, std::string(static_cast<size_t>(mfn % 7) * 3 + 1, 'x')}}));
    }
    Write(writer);
    ASSERT_EQ(Run(), 0);
    const std::string expected = Read("formatirani_izlaz.txt");
    // Without this check, an empty dump would serve as the expected text and every layout that
    // dumps nothing would pass.
    ASSERT_NE(expected.find("[RECORD 130]\n<900>130</900>"), std::string::npos);
    // The comparison with the Perl module runs only where that module is installed; the layouts
    // further down are tested either way.
    if (std::system("perl -MBiblio::Isis -e 1 >/dev/null 2>&1") == 0) {
        std::ofstream(dir / "dump.pl")
            << "use Biblio::Isis; my $i = Biblio::Isis->new(isisdb => 'ths') or die;\n"
               "for my $m (1 .. $i->count) { my $r = $i->fetch($m) or next;\n"
               "  for my $t (sort { $a <=> $b } keys %$r) { next if $t eq '000';\n"
               "    print \"<$t>$_</$t>\\n\" for @{ $r->{$t} }; } }\n";
        ASSERT_EQ(std::system(("cd '" + dir.string() + "' && perl dump.pl > peer.txt").c_str()), 0);
        std::string ours;
        std::istringstream lines(expected);
        for (std::string line; std::getline(lines, line);) {
            // Keeps the field lines and drops the record headers and blank lines, which the Perl
            // script does not print.
            if (line.rfind("<", 0) == 0) {
                ours += line + "\n";
            }
        }
        std::string sorted; // Biblio::Isis gives the fields sorted by tag
        std::istringstream records(ours);
        std::vector<std::string> record;
        auto flush = [&] {
            // stoi stops at the first character that is not a digit, so "<900>130</900>" without
            // its bracket gives 900. The sort is stable to keep repeated fields of one tag in
            // their order.
            std::stable_sort(record.begin(), record.end(), [](const auto& a, const auto& b) {
                return std::stoi(a.substr(1)) < std::stoi(b.substr(1));
            });
            for (const auto& field : record) {
                sorted += field + "\n";
            }
            record.clear();
        };
        for (std::string line; std::getline(records, line);) {
            // Field 900 comes first in each record here, so it marks the start of the next one.
            // The first flush finds nothing collected, and the last record needs the flush after
            // the loop.
            if (line.rfind("<900>", 0) == 0) {
                flush();
            }
            record.push_back(line);
        }
        flush();
        EXPECT_EQ(Read("peer.txt"), sorted);
    }
    const std::string classicMaster = Read("ths.mst");
    const std::string classicXrf = Read("ths.xrf");
    for (const bool bigEndian : {false, true}) {
        for (const bool aligned : {false, true}) {
            // Relayout changes both strings, so every pass starts from copies of the classic files
            // and not from the previous layout.
            std::string master = classicMaster;
            std::string xrf = classicXrf;
            fixtures::Relayout(master, xrf, bigEndian, aligned);
            std::ofstream(dir / "ths.mst", std::ios::binary | std::ios::trunc) << master;
            std::ofstream(dir / "ths.xrf", std::ios::binary | std::ios::trunc) << xrf;
            ASSERT_EQ(Run(), 0) << bigEndian << aligned;
            EXPECT_EQ(Read("formatirani_izlaz.txt"), expected) << bigEndian << aligned;
            EXPECT_EQ(Read("stderr.txt"), "");
        }
    }
}

// Before, this wrote 197 bare headers and exited 0.
TEST_F(IsisdumpTest, AnUnreadableLayoutFailsWithOneLine) {
    CISISWriter writer;
    for (int mfn = 1; mfn <= 3; ++mfn) {
        writer.AddRecord(Record({{900, std::to_string(mfn)}}));
    }
    Write(writer);
    std::string mst = Read("ths.mst");
    // The first 64 bytes, the control record, stay intact, so the file still announces its records
    // while everything after them is noise. At i = 64, for example, 0x5a ^ 448 is 0x19a and the
    // cast keeps 0x9a.
    for (size_t i = 64; i < mst.size(); ++i) {
        mst[i] = static_cast<char>(0x5a ^ (i * 7));
    }
    std::ofstream(dir / "ths.mst", std::ios::binary | std::ios::trunc) << mst;
    EXPECT_NE(Run(), 0);
    const std::string message = Read("stderr.txt");
    EXPECT_NE(message.find("ths.mst"), std::string::npos);
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(dir / "formatirani_izlaz.txt"));
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// A folder named ths.xrf and NXTMFN 2^31 - 1: before, hours of empty records.
TEST_F(IsisdumpTest, AFolderInPlaceOfAFileIsMissing) {
    CISISWriter writer;
    writer.AddRecord(Record({{900, "1"}}));
    Write(writer);
    std::string mst = Read("ths.mst");
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first, FF FF FF 7F is 2147483647, the largest signed 32-bit number.
        mst[static_cast<size_t>(4 + i)] = i == 3 ? '\x7f' : '\xff';
    }
    std::ofstream(dir / "ths.mst", std::ios::binary | std::ios::trunc) << mst;
    fs::remove(dir / "ths.xrf");
    fs::create_directory(dir / "ths.xrf");
    EXPECT_NE(Run(), 0);
    // The folder has to be noticed when the file is opened; reading it as a file without pointers
    // would leave the loop to NXTMFN alone.
    EXPECT_EQ(Read("stderr.txt"), "isisdump: ths.xrf: Is a directory\n");
    EXPECT_FALSE(fs::exists(dir / "formatirani_izlaz.txt"));
}

// Stopped half way, the dump leaves neither its output nor a temporary file behind.
TEST_F(IsisdumpTest, ATerminatedDumpLeavesNothingBehind) {
    CISISWriter writer;
    writer.AddRecord(Record({{900, "1"}}));
    Write(writer);
    std::string mst = Read("ths.mst");
    constexpr int32_t kRecords = 3000000; // some 60 MB of empty records, seconds of work
    for (int i = 0; i < 4; ++i) {
        // Writes NXTMFN, one more than the last record number, lowest byte first: 3000001 is
        // 0x2DC6C1 and becomes C1 C6 2D 00.
        mst[static_cast<size_t>(4 + i)] = static_cast<char>(((kRecords + 1) >> (8 * i)) & 0xff);
    }
    std::ofstream(dir / "ths.mst", std::ios::binary | std::ios::trunc) << mst;
    std::string xrf = Read("ths.xrf");
    // 3000000 / 127 + 1 gives 23623 blocks of 512 bytes. The added bytes are zero, and a zero
    // pointer leads to no record, so these entries yield only headers.
    xrf.resize(static_cast<size_t>(kRecords / 127 + 1) * 512, '\0');
    xrf[0] = 1; // XRFPOS of the first block no longer the last one
    std::ofstream(dir / "ths.xrf", std::ios::binary | std::ios::trunc) << xrf;
    // Starts the dump in the background and polls until its .tmp file shows up, so that the signal
    // arrives while output is being written. The number of tries is limited, so the loop ends even
    // if no such file appears. The status from wait goes into a file because the script itself
    // ends with that of echo.
    const std::string script =
        "cd '" + dir.string() + "' && { '" + kTool +
        "' & pid=$!; i=0; while [ $i -lt 100000 ] && ! ls | grep -q '\\.tmp$'; do i=$((i+1)); "
        "done; kill -TERM $pid; wait $pid; echo $? > status.txt; }";
    ASSERT_EQ(std::system(script.c_str()), 0);
    // The shell reports a process ended by a signal as 128 plus its number, and SIGTERM is 15.
    EXPECT_EQ(Read("status.txt"), "143\n"); // killed by SIGTERM
    EXPECT_FALSE(fs::exists(dir / "formatirani_izlaz.txt"));
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
}
