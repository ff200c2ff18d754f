#include "storage/ISISWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string kTool = std::string(LUMO_BINARY_DIR) + "/tools/isisdump/isisdump";

class IsisdumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        dir = fs::temp_directory_path() /
              ("lumo-isisdump-" + std::to_string(counter++) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    int Run() {
        return std::system(("cd '" + dir.string() + "' && '" + kTool + "' 2>stderr.txt").c_str());
    }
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
    writer.AddRecord(Record({{250, "^a\x9F\x86^cq"}, {250, "two"}, {800, std::string("a\0b", 3)}}));
    CISISWriter::CRecord deleted = Record({{900, "4"}});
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
    for (int mfn = 1; mfn <= 128; ++mfn) {
        writer.AddRecord(Record({{900, std::to_string(mfn)}}));
    }
    Write(writer);
    ASSERT_EQ(Run(), 0);
    const std::string out = Read("formatirani_izlaz.txt");
    EXPECT_NE(out.find("[RECORD 127]\n<900>127</900>\n\n\n[RECORD 128]\n<900>128</900>\n\n\n"),
              std::string::npos);
}

TEST_F(IsisdumpTest, EmptyOrMissingDatabaseGivesAnEmptyFile) {
    ASSERT_EQ(Run(), 0); // no database at all
    EXPECT_TRUE(fs::exists(dir / "formatirani_izlaz.txt"));
    EXPECT_EQ(Read("formatirani_izlaz.txt"), "");
    Write(CISISWriter()); // NXTMFN 1
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Read("formatirani_izlaz.txt"), "");
}

TEST_F(IsisdumpTest, UpperCaseExtensionsAreFound) {
    CISISWriter writer;
    writer.AddRecord(Record({{900, "1"}}));
    Write(writer, "ths.MST", "ths.XRF");
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Read("formatirani_izlaz.txt"), "[RECORD 1]\n<900>1</900>\n\n\n");
}

TEST_F(IsisdumpTest, DamagedFilesStayInside) {
    CISISWriter writer;
    for (int mfn = 1; mfn <= 3; ++mfn) {
        writer.AddRecord(Record({{900, std::to_string(mfn)}}));
    }
    Write(writer);
    std::string mst = Read("ths.mst");
    mst[7] = '\x7f';     // NXTMFN far past the cross-reference file
    mst.resize(64 + 20); // and the master file cut inside record 1
    std::ofstream(dir / "ths.mst", std::ios::binary | std::ios::trunc) << mst;
    ASSERT_EQ(Run(), 0);
    const std::string out = Read("formatirani_izlaz.txt");
    EXPECT_EQ(out.substr(0, 33), "[RECORD 1]\n\n\n[RECORD 2]\n\n\n[RECORD");
    EXPECT_EQ(out.find("<900>"), std::string::npos);
    EXPECT_NE(out.find("[RECORD 127]\n\n\n"), std::string::npos); // one block's worth, no more
    EXPECT_EQ(out.find("[RECORD 128]"), std::string::npos);
}

TEST_F(IsisdumpTest, ReplacesAPlantedLinkInsteadOfWritingThroughIt) {
    CISISWriter writer;
    writer.AddRecord(Record({{900, "1"}}));
    Write(writer);
    std::ofstream(dir / "victim.txt") << "keep";
    fs::create_symlink(dir / "victim.txt", dir / "formatirani_izlaz.txt");
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Read("victim.txt"), "keep");
    EXPECT_FALSE(fs::is_symlink(dir / "formatirani_izlaz.txt"));
    EXPECT_EQ(Read("formatirani_izlaz.txt"), "[RECORD 1]\n<900>1</900>\n\n\n");
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

TEST_F(IsisdumpTest, OutputThatCannotBeCreatedFails) {
    fs::create_directory(dir / "formatirani_izlaz.txt");
    EXPECT_NE(Run(), 0);
    const std::string message = Read("stderr.txt");
    EXPECT_NE(message.find("formatirani_izlaz.txt"), std::string::npos);
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
}
