#pragma once
// The conventions every program of Lumo shares on its command line: --help and --version print to
// standard output and exit 0; wrong usage prints one line naming what is wrong, then how to get
// the usage, to standard error and exits 2.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tool {

constexpr int kUsageExit = 2;

// The exit status once standard output is flushed: a write that failed there (a full disk,
// a closed or broken pipe) is reported as "NAME: write error: REASON" and makes it 1, so
// that a cut result never passes for a whole one.
inline int FinishStandardOutput(const char* name, int status) {
    const int earlier = errno;
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return status;
    }
    const int code = errno != 0 ? errno : earlier != 0 ? earlier : EIO;
    std::fprintf(stderr, "%s: write error: %s\n", name, std::strerror(code));
    return 1;
}

inline void AddVersionFlag(CLI::App& app) {
    app.set_version_flag("--version", app.get_name() + " " LUMO_VERSION,
                         "Print the name and version and exit");
}

// Parses the command line into the options bound to `app`. Returns the exit status when the
// program ends here (help, version, wrong usage), nothing when it goes on. `usage` replaces
// the generated help where a program writes its own; wrong usage repeats it unless
// `usageOnError` is false.
inline std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv,
                                           const std::string& usage = {},
                                           bool usageOnError = true) {
    try {
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::CallForHelp&) {
        std::fputs(usage.empty() ? app.help().c_str() : usage.c_str(), stdout);
        return FinishStandardOutput(app.get_name().c_str(), 0);
    } catch (const CLI::CallForVersion& version) {
        std::printf("%s\n", version.what());
        return FinishStandardOutput(app.get_name().c_str(), 0);
    } catch (const CLI::ParseError& error) {
        // An unknown argument is the likelier mistake than the missing one reported first.
        const std::vector<std::string> unknown = app.remaining(true);
        const std::string message = unknown.empty() || dynamic_cast<const CLI::ExtrasError*>(&error)
                                        ? std::string(error.what())
                                        : CLI::ExtrasError(unknown).what();
        std::fprintf(stderr, "%s: %s\n", app.get_name().c_str(), message.c_str());
        if (usage.empty() || !usageOnError) {
            std::fprintf(stderr, "Run \"%s --help\" for the usage.\n", app.get_name().c_str());
        } else {
            std::fputs(usage.c_str(), stderr);
        }
        return kUsageExit;
    }
}

} // namespace tool
