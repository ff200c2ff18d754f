#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <fstream>
#include <functional>

// Limits for one piece of a test, run in a child process.

// Whether `body` runs to its end in a child process whose address space may grow by at most
// `growth` bytes: a reader whose memory follows its input, not what it keeps, fails there
// (std::bad_alloc) instead of taking the machine's memory. Under a sanitizer, whose shadow
// memory no such limit allows, `body` runs in the test's own process without one.
#if defined(__SANITIZE_ADDRESS__)
#define LUMO_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMO_TEST_SANITIZED 1
#endif
#endif

inline bool RunsWithinMemory(std::size_t growth, const std::function<void()>& body) {
#ifdef LUMO_TEST_SANITIZED
    (void)growth;
    try {
        body();
    } catch (...) {
        return false;
    }
    return true;
#else
    const pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        std::size_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const auto now = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const rlimit limit{now + growth, now + growth};
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) {
            _exit(3);
        }
        try {
            body();
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

// The exit status of `body` run in a child process (-1 when it did not end by itself): for
// a body that ends the process itself where a kill would.
inline int RunInChildProcess(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// The exit status of `body` run in a child process that cannot write a file past `bytes`
// (as on a full disk: a write past it fails with EFBIG); 2 when it threw, -1 when it did not
// end by itself.
inline int RunWithFileSizeLimit(std::size_t bytes, const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(3);
        }
        int status = 0;
        try {
            status = body();
        } catch (...) {
            status = 2;
        }
        _exit(status);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// RunsWithinMemory with a hang guard too: the child is stopped after `cpuSeconds` of CPU time,
// far beyond what the work needs, so that a loop that never ends fails instead of hanging.
inline bool RunsWithinLimits(std::size_t growth, int cpuSeconds,
                             const std::function<void()>& body) {
#ifdef LUMO_TEST_SANITIZED
    (void)cpuSeconds;
    return RunsWithinMemory(growth, body);
#else
    return RunsWithinMemory(growth, [&] {
        const rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds)};
        if (setrlimit(RLIMIT_CPU, &cpu) != 0) {
            _exit(3);
        }
        body();
    });
#endif
}
