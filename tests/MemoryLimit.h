#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <functional>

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
