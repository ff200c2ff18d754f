// --help, --version and wrong usage answer the same way in every command-line program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The status stays -1 unless the shell ended normally, so it cannot be mistaken for an exit code,
// which lies between 0 and 255.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, so callers cannot tell it from an empty
// file.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// name=path pairs separated by ','.
std::vector<std::pair<std::string, std::string>> Tools() {
    std::vector<std::pair<std::string, std::string>> tools;
    std::stringstream list(LUMO_TOOLS);
    std::string item;
    // For a list "a=/x/a,b=/y/b" this gives the pairs (a, /x/a) and (b, /y/b). Only the first '='
    // of an item separates, so a path may contain another one, but not a comma.
    while (std::getline(list, item, ',')) {
        const auto equals = item.find('=');
        tools.emplace_back(item.substr(0, equals), item.substr(equals + 1));
    }
    return tools;
}

class ToolConventions : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps test processes that run side by side out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("lumo-tools-" + std::to_string(std::random_device()()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // `environment` goes before the program, as `env` arguments.
    ToolRun Start(const std::string& tool, const std::string& args,
                  const std::string& environment = {}) {
        // The program starts inside the test folder, so whatever it writes by a relative name
        // lands there and TearDown removes it. The path is quoted but the arguments are not: the
        // shell splits "a b c d e" into five.
        const std::string command = "cd '" + dir.string() + "' && env " + environment + " '" +
                                    tool + "' " + args + " > out.txt 2> err.txt";
        ToolRun run;
        const int raw = std::system(command.c_str());
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = Read(dir / "out.txt");
        run.err = Read(dir / "err.txt");
        return run;
    }

    fs::path dir;
};

TEST_F(ToolConventions, HelpAndVersionGoToStandardOutput) {
    for (const auto& [name, path] : Tools()) {
        const ToolRun help = Start(path, "--help");
        EXPECT_EQ(help.status, 0) << name;
        EXPECT_NE(help.out.find(name), std::string::npos) << name << ": " << help.out;
        EXPECT_EQ(help.err, "") << name;
        const ToolRun version = Start(path, "--version");
        EXPECT_EQ(version.status, 0) << name;
        EXPECT_EQ(version.out, name + " " LUMO_EXPECTED_VERSION "\n");
        EXPECT_EQ(version.err, "") << name;
        // Nothing was written in the working folder (isisdump's output included).
        EXPECT_FALSE(fs::exists(dir / "formatirani_izlaz.txt")) << name;
    }
}

TEST_F(ToolConventions, WrongUsageNamesTheArgumentAndExitsWithTwo) {
    for (const auto& [name, path] : Tools()) {
        for (const char* wrong : {"--no-such-option", "a b c d e"}) {
            const ToolRun run = Start(path, wrong);
            EXPECT_EQ(run.status, 2) << name << " " << wrong;
            // rfind with start 0 can only match at the very beginning, so this checks that the
            // message starts with the program's name.
            EXPECT_EQ(run.err.rfind(name + ": ", 0), 0u) << name << ": " << run.err;
            // Given five words, the message has to name the last one; a single wrong option has to
            // appear in full.
            const std::string named = std::string(wrong) == "a b c d e" ? "e" : wrong;
            EXPECT_NE(run.err.find(named), std::string::npos) << name << ": " << run.err;
            EXPECT_EQ(run.out, "") << name;
        }
    }
}

#ifdef LUMO_WINDOWS_PROGRAM
// The windows' program answers --help and --version the same way, before it needs a display;
// whatever else it is given stays Qt's.
TEST_F(ToolConventions, WindowsProgramAnswersHelpAndVersionWithoutADisplay) {
    const std::string lumo = LUMO_WINDOWS_PROGRAM;
    // Each -u makes env remove a variable, so a display in the tester's session cannot hide that
    // the program needs one too early.
    const std::string noDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
    for (const char* help : {"--help", "-h"}) {
        const ToolRun run = Start(lumo, help, noDisplay);
        EXPECT_EQ(run.status, 0) << help;
        EXPECT_EQ(run.out.rfind("Usage: Lumo", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "") << help;
    }
    const ToolRun version = Start(lumo, "--version", noDisplay);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Lumo " LUMO_EXPECTED_VERSION "\n");
    EXPECT_EQ(version.err, "");
    // Anything else is wrong usage, answered as every program answers it, without a display.
    for (const char* wrong : {"--bogus", "file.xml", "--message"}) {
        const ToolRun run = Start(lumo, wrong, noDisplay);
        EXPECT_EQ(run.status, 2) << wrong;
        EXPECT_EQ(run.err.rfind("Lumo: ", 0), 0u) << run.err;
        // Cutting two characters removes the dashes of an option: "--bogus" is looked up as
        // "bogus". For "file.xml" the remaining "le.xml" is searched for.
        EXPECT_NE(run.err.find(std::string(wrong).substr(2)), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
        EXPECT_EQ(run.out, "") << wrong;
    }
    // Qt's own arguments reach Qt: here the platform Lumo then starts on.
    const ToolRun qt = Start(lumo, "-platform no-such-platform", noDisplay);
    // From here the wording and the exit code are Qt's, so only a failure that mentions the
    // platform is required.
    EXPECT_NE(qt.status, 0);
    EXPECT_NE(qt.err.find("no-such-platform"), std::string::npos) << qt.err;
}
#endif

} // namespace
