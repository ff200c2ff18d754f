// The lexicon load and the start-up of the whole program, each against the bare work on the
// same real data measured in the same run, alternating, medians. The lexicon is built once
// from ../shared/data/lexicon/hr_lexicon.tsv.gz and cached in the build directory.
// Prints RESULT<TAB>workload<TAB>ours<TAB>baseline<TAB>ratio<TAB>goal lines.
//
// Run as a child of itself:
//   bench_lexicon --peak LEXICON          loads the lexicon, prints the process's peak in kB
//   bench_lexicon --bare-startup DIR      the baseline's work of a start-up in DIR
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/BenchResult.h"
#include "morphology/LexiconBuilder.h"
#include "morphology/Popuni.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The bare operation: the whole decompressed stream into memory allocated for it and not yet
// touched, in large reads. Returns the number of bytes.
std::size_t bareGzread(const std::string& path, std::size_t expected) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) {
        return 0;
    }
    gzbuffer(f, 1u << 17);
    std::size_t room = expected + 1;
    auto* bytes = static_cast<char*>(std::malloc(room));
    std::size_t n = 0;
    for (;;) {
        if (n == room) {
            room *= 2;
            bytes = static_cast<char*>(std::realloc(bytes, room));
        }
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(room - n, 1u << 30));
        const int got = gzread(f, bytes + n, chunk);
        if (got <= 0) {
            break;
        }
        n += static_cast<std::size_t>(got);
    }
    gzclose(f);
    std::free(bytes);
    return n;
}

// read(2) of a whole file into fresh memory.
std::size_t bareRead(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return 0;
    }
    const auto size = static_cast<std::size_t>(fs::file_size(path));
    auto* bytes = static_cast<char*>(std::malloc(size + 1));
    std::size_t n = 0;
    for (ssize_t got; (got = read(fd, bytes + n, size + 1 - n)) > 0;) {
        n += static_cast<std::size_t>(got);
    }
    close(fd);
    std::free(bytes);
    return n;
}

long peakKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// Runs a program to its end; its output goes to `output` (or nowhere).
int run(const std::vector<std::string>& args, const fs::path& dir, const std::vector<char*>& env,
        const std::string& output = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), const_cast<char**>(env.data()));
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (spawned == 0) {
        waitpid(pid, &status, 0);
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) {
        CPopuni lex(argv[2], nullptr);
        std::printf("%ld %zu\n", peakKb(), lex.formCount());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--bare-startup") == 0) {
        const fs::path dir(argv[2]);
        const std::size_t n = bareGzread((dir / "vjesnik-ucenje.kelda-2.0-1-ea.bin.gz").string(),
                                         std::size_t{1} << 27) +
                              bareRead((dir / "ths.mst").string()) +
                              bareRead((dir / "ths.xrf").string());
        return n > 0 ? 0 : 1;
    }

    const fs::path build(LUMO_BINARY_DIR);
    const fs::path shared(bench::SharedDataDir());
    const fs::path source = shared / "lexicon" / "hr_lexicon.tsv.gz";
    if (!fs::exists(source)) {
        std::printf("bench_lexicon: shared data absent, skipped\n");
        return 0;
    }
    // The same cache as the document benchmark's.
    const fs::path lexPath = build / "hr-real.bin.gz";
    if (!fs::exists(lexPath)) {
        std::fprintf(stderr, "building the real lexicon %s ...\n", lexPath.c_str());
        BuildLexicon(source.string(), lexPath.string(), {true});
    }
    const std::string lexName = lexPath.string();
    const bench::CData lexData{true, "the full lexicon built from lexicon/hr_lexicon.tsv.gz"};

    std::size_t decompressed = bareGzread(lexName, std::size_t{1} << 27);
    const std::string self = fs::canonical("/proc/self/exe").string();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        env.push_back(*e);
    }
    env.push_back(nullptr);

    // Peak memory of a whole process that loads the lexicon, median of three.
    {
        std::vector<double> peaks;
        const fs::path out = build / "bench-lexicon-peak.txt";
        for (int i = 0; i < 3; ++i) {
            run({self, "--peak", lexName}, build, env, out.string());
            std::ifstream in(out);
            long kb = 0;
            in >> kb;
            peaks.push_back(static_cast<double>(kb) / 1024.0);
        }
        fs::remove(out);
        bench::PrintResult("lexicon load, peak memory of the whole process (MB) vs the "
                           "decompressed size",
                           median(peaks), static_cast<double>(decompressed) / (1024.0 * 1024.0),
                           "<= 1.3", lexData);
    }

    const bench::CMedians load = bench::AlternatingMedians(
        11, [&] { CPopuni lex(lexName.c_str(), nullptr); },
        [&] { bareGzread(lexName, decompressed); });
    bench::PrintResult("lexicon load in-process vs a bare gzread into fresh memory", load.ours,
                       load.baseline, "<= 1.3", lexData, true, 1);

    // Start-up of the program until both windows are shown, in a directory that holds what it
    // opens by default; the baseline process gzreads the lexicon and reads the ISIS pair.
    const fs::path lumo = build / "ui" / "shell" / "Lumo";
    const fs::path isis = shared / "eurovoc";
    if (fs::exists(lumo) && fs::exists(isis / "eurovoc.mst")) {
        const fs::path dir = build / "bench-startup";
        fs::create_directories(dir);
        for (const auto& [name, target] :
             {std::pair<std::string, fs::path>{"vjesnik-ucenje.kelda-2.0-1-ea.bin.gz", lexPath},
              {"ths.mst", isis / "eurovoc.mst"},
              {"ths.xrf", isis / "eurovoc.xrf"}}) {
            fs::remove(dir / name);
            fs::create_symlink(fs::absolute(target), dir / name);
        }
        std::vector<std::string> vars = {"QT_QPA_PLATFORM=offscreen", "LUMO_QUIT_WHEN_SHOWN=1"};
        std::vector<char*> lumoEnv;
        for (auto& v : vars) {
            lumoEnv.push_back(v.data());
        }
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) {
                lumoEnv.push_back(*e);
            }
        }
        lumoEnv.push_back(nullptr);
        int failures = 0;
        const bench::CMedians startup = bench::AlternatingMedians(
            11, [&] { failures += run({lumo.string()}, dir, lumoEnv) != 0; },
            [&] {
                failures += run({self, "--bare-startup", dir.string()}, dir, env) != 0;
            });
        if (failures == 0) {
            bench::PrintResult("start-up of Lumo until both windows are shown (whole processes, "
                               "offscreen) vs a process that gzreads the lexicon and reads the "
                               "ISIS pair",
                               startup.ours, startup.baseline, "<= 1.3",
                               {true, lexData.what + "; eurovoc/eurovoc.mst+.xrf (16,990 "
                                                     "records) as ths.mst/ths.xrf"},
                               true, 1);
        } else {
            std::fprintf(stderr, "bench_lexicon: %d start-up runs failed\n", failures);
        }
    }
    return 0;
}
