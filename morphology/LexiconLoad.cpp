/*
 * Runs the CPopuni constructor on a worker thread and replays its progress calls on the caller's.
 * The worker counts steps under the mutex, then stores the lexicon or the exception together with
 * done; opened() and take() wait for these changes.
 */
#include "morphology/LexiconLoad.h"

#include <utility>

CLexiconLoad::CLexiconLoad(std::string name) : fileName(std::move(name)) {
    worker = std::thread([this] { run(); });
}

CLexiconLoad::~CLexiconLoad() {
    if (worker.joinable()) {
        worker.join();
    }
}

void CLexiconLoad::run() {
    std::unique_ptr<CPopuni> loaded;
    std::exception_ptr thrown;
    try {
        loaded = std::make_unique<CPopuni>(fileName.c_str(), [this] {
            const std::lock_guard<std::mutex> lock(mutex);
            ++steps;
            changed.notify_all();
        });
    } catch (...) {
        thrown = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(mutex);
    lexicon = std::move(loaded);
    failure = thrown;
    done = true;
    changed.notify_all();
}

void CLexiconLoad::opened() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return steps > 0 || done; });
    // A failure after the first step is left for take() to throw.
    if (steps == 0 && failure) {
        std::rethrow_exception(failure);
    }
}

std::unique_ptr<CPopuni> CLexiconLoad::take(const ProgressFunction& progress) {
    // Each step is passed on as soon as the load has made it, so that a progress display
    // follows the load while the caller waits.
    int passed = 0;
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return steps > passed || done; });
        const int reached = steps;
        const bool ended = done;
        // progress() runs without the lock, so a slow callback does not stall the worker; if steps
        // goes from 2 to 5 meanwhile, three calls follow.
        lock.unlock();
        for (; passed < reached; ++passed) {
            if (progress) {
                progress();
            }
        }
        if (ended) {
            break;
        }
    }
    // Once joined, the worker can no longer touch failure or lexicon, so both are used without the
    // lock.
    worker.join();
    if (failure) {
        std::rethrow_exception(std::exchange(failure, nullptr));
    }
    return std::move(lexicon);
}
