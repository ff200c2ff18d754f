#pragma once

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "morphology/Popuni.h"
#include "util/Progress.h"

// A lexicon loading on a thread of its own while the caller's thread does other work. The
// caller sees what a load in place shows: the same exceptions and the same progress calls in
// the same number, made on the caller's thread, only later; the lexicon is used only once
// take() has handed it over.
class CLexiconLoad {
public:
    // Starts loading `fileName`; a failure is kept for opened() or take().
    explicit CLexiconLoad(std::string fileName);
    // Waits for the load to end; its result is dropped.
    ~CLexiconLoad();
    CLexiconLoad(const CLexiconLoad&) = delete;
    CLexiconLoad& operator=(const CLexiconLoad&) = delete;

    // Waits until the load has made its first step and throws what it threw before that (a
    // file that cannot be opened, a stream too short for its first count), as CPopuni's
    // constructor throws before its first progress call.
    void opened();

    // Waits for the load to end, calling `progress` (when set) once for every step the load
    // makes, as it makes it; then returns the lexicon or throws the load's exception. Once
    // only.
    std::unique_ptr<CPopuni> take(const ProgressFunction& progress);

private:
    void run();

    const std::string fileName;
    std::mutex mutex;
    std::condition_variable changed;
    int steps = 0;
    bool done = false;
    std::unique_ptr<CPopuni> lexicon;
    std::exception_ptr failure;
    std::thread worker;
};
