/*
 * Replaces files whole by writing each to a temporary beside its target and renaming it over,
 * singly or as a pair. Open chooses between standard output, direct writing and replacement; Write
 * feeds the stream; Finish flushes and closes it; Commit or CommitPair does the renames. Any
 * failure runs through Fail and Discard, which remove the temporary. File names carry state
 * between processes: Leftovers reads back the process id and kind that CreateExclusive wrote, so
 * that Open can clear stale temporaries and RecoverPair can complete an interrupted pair. Within
 * the process, the slots array shares the temporaries' names with the signal handler.
 */
#include "util/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

unsigned long long ProcessId() {
#ifdef _WIN32
    return static_cast<unsigned long long>(_getpid());
#else
    return static_cast<unsigned long long>(getpid());
#endif
}

// Tells whether a process with this id exists now. An id that is reused by another program counts
// as running, so its leftovers simply stay for a later call.
bool ProcessRunning(unsigned long long pid) {
#ifdef _WIN32
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        // Being refused access proves that the process exists; other errors are taken to mean that
        // it is gone.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    // A process handle becomes signalled when the process ends, so a wait of zero that times out
    // means it still runs.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
#else
    // To kill(), 0 means the caller's own process group, and a value past INT32_MAX could turn
    // negative in the cast and address a group, so neither may reach it.
    if (pid == 0 || pid > static_cast<unsigned long long>(INT32_MAX)) {
        return false;
    }
    // Signal 0 delivers nothing and only checks that the target exists; EPERM means it does, but
    // belongs to another user.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

// The temporaries a signal removes. A slot is claimed (2), filled, then marked used (1), so
// that neither another thread nor the handler sees half a name; lock-free atomics are safe
// to touch inside a handler.
constexpr int kSlots = 16;
// Includes the terminating zero, so the longest name that fits has 4095 bytes.
constexpr std::size_t kPathRoom = 4096;
struct CSlot {
    char path[kPathRoom];
    std::atomic<int> used;
    std::atomic<int> keep; // a pair in its renames: RecoverPair completes it
};
CSlot slots[kSlots];
static_assert(std::atomic<int>::is_always_lock_free);

// Returns the slot's index, or -1 when the name is too long or all slots are taken. With -1 the
// file is written as usual, but a signal will not remove its temporary.
int Register(const fs::path& path) {
    const std::string name = path.string();
    if (name.size() >= kPathRoom) {
        return -1;
    }
    for (int i = 0; i < kSlots; ++i) {
        // Set afresh for each slot, because a failed exchange overwrites it with the value it
        // found.
        int free = 0;
        if (slots[i].used.compare_exchange_strong(free, 2)) {
            std::memcpy(slots[i].path, name.c_str(), name.size() + 1);
            // A slot last used by CommitPair can still hold keep = 1, so it is cleared before used
            // = 1 shows the slot to the handler.
            slots[i].keep = 0;
            slots[i].used = 1;
            return i;
        }
    }
    return -1;
}

// Sets the caller's index to -1, so a repeated call does nothing and cannot release a slot that
// another file has claimed since.
void Unregister(int& slot) {
    if (slot >= 0) {
        slots[slot].used = 0;
        slot = -1;
    }
}

extern "C" void RemoveTemporariesAndDie(int signal) {
    for (CSlot& s : slots) {
        if (s.used == 1 && s.keep == 0) {
#ifdef _WIN32
            _unlink(s.path);
#else
            unlink(s.path);
#endif
        }
    }
    // With the default action back in place, raising the signal again ends the process by that
    // signal, and the parent sees the true cause of death.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A name that nothing has: "x" fails when anything, a dangling link included, already has it.
// The process id in the name tells a later writer whether its writer still runs.
std::FILE* CreateExclusive(const fs::path& target, const char* kind, fs::path& created, int& code) {
    // Tries up to 16 random names. For target "a.txt", process 412 and kind "tmp" a name looks
    // like "a.txt.412-00000000000000ff.tmp"; Leftovers parses this same form, so the two must
    // change together.
    std::random_device seed;
    std::mt19937_64 random(seed());
    code = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%llu-%016llx.%s", ProcessId(),
                      static_cast<unsigned long long>(random()), kind);
        fs::path candidate = target;
        // Appended to the full path, so the new file lies in the target's own folder and the later
        // rename need not cross file systems.
        candidate += suffix;
        errno = 0;
        std::FILE* file = std::fopen(candidate.string().c_str(), "wbx");
        if (file != nullptr) {
            created = candidate;
            return file;
        }
        code = errno;
        if (code != EEXIST) {
            break; // a folder that cannot be written will not become writable on retry
        }
    }
    return nullptr;
}

// Syncs only what has already left the stdio buffer, so the caller has to fflush first, as Finish
// does.
bool SyncToDisk(std::FILE* file) {
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

std::string Describe(const std::string& what, int code) {
    return code != 0 ? what + ": " + std::generic_category().message(code) : what;
}

// Where the bytes for `path` go: the end of its chain of links (a dangling link leads to the
// file it names, which is then created). Empty for a loop.
fs::path FollowLinks(const fs::path& path) {
    fs::path at = path;
    // The limit of 40 hops ends a loop such as a -> b -> a, which then gives the empty path.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code code;
        if (!fs::is_symlink(fs::symlink_status(at, code))) {
            return at;
        }
        const fs::path next = fs::read_symlink(at, code);
        if (code) {
            return at;
        }
        // A relative link counts from the folder that holds it: "d/a" pointing to "../b" leads to
        // "d/../b".
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return {};
}

// A leftover of a writer of `target`: "<name>.<pid>-<16 hex>.<kind>", or the older
// "<name>.<16 hex>.<kind>" (pid 0).
struct CLeftover {
    fs::path path;
    unsigned long long pid = 0;
    bool old = false; // ".old": the file that was there before, kept aside
};

// Accepts exactly 16 lowercase digits, as CreateExclusive's %016llx prints them.
bool IsHex(std::string_view text) {
    return text.size() == 16 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Lists the files beside the target whose names fit the pattern, whether or not their writers
// still run. A folder that cannot be read gives an empty or shorter list, not an error.
std::vector<CLeftover> Leftovers(const fs::path& target) {
    std::vector<CLeftover> found;
    const std::string prefix = target.filename().string() + ".";
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code code;
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        const std::string name = it->path().filename().string();
        // The 20 is 16 hex digits plus the 4 characters of ".tmp" or ".old"; this minimum keeps
        // the cuts below within the name.
        if (name.size() < prefix.size() + 20 || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        std::string_view rest(name);
        rest.remove_prefix(prefix.size());
        const std::string_view kind = rest.substr(rest.size() - 4);
        if (kind != ".tmp" && kind != ".old") {
            continue;
        }
        rest.remove_suffix(4);
        CLeftover leftover;
        const std::size_t dash = rest.find('-');
        if (dash != std::string_view::npos) {
            const std::string_view pid = rest.substr(0, dash);
            // At most 19 digits stay below 10^19, which fits 64 bits, so stoull cannot throw.
            if (pid.empty() || pid.size() > 19 ||
                !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                continue;
            }
            leftover.pid = std::stoull(std::string(pid));
            rest.remove_prefix(dash + 1);
        }
        if (!IsHex(rest)) {
            continue;
        }
        leftover.path = folder / name;
        leftover.old = kind == ".old";
        found.push_back(std::move(leftover));
    }
    // Directory order is unspecified; sorting makes repairs go in the same order each time.
    std::sort(found.begin(), found.end(),
              [](const CLeftover& a, const CLeftover& b) { return a.path < b.path; });
    return found;
}

// Files of this very process are not abandoned, since another CAtomicFile here may be writing
// them. Names without an id (pid 0) have no owner to ask about and count as abandoned.
bool Abandoned(const CLeftover& leftover) {
    return leftover.pid == 0 || (leftover.pid != ProcessId() && !ProcessRunning(leftover.pid));
}

bool HasOld(const std::vector<CLeftover>& leftovers, unsigned long long pid) {
    return std::any_of(leftovers.begin(), leftovers.end(),
                       [pid](const CLeftover& l) { return l.old && l.pid == pid; });
}

// Temporaries of writers that are gone; those of a pair in its renames stay for RecoverPair.
void RemoveStaleTemporaries(const fs::path& target) {
    const std::vector<CLeftover> leftovers = Leftovers(target);
    for (const CLeftover& leftover : leftovers) {
        // A ".old" of the same writer means its ".tmp" may be the only complete new copy, so both
        // are left alone.
        if (!leftover.old && Abandoned(leftover) && !HasOld(leftovers, leftover.pid)) {
            std::error_code ignored;
            fs::remove(leftover.path, ignored);
        }
    }
}

} // namespace

// The empty file stays on disk to hold the name; the caller renames over it or removes it.
fs::path ReserveNameBeside(const fs::path& target, const char* kind, std::string& error) {
    fs::path created;
    int code = 0;
    std::FILE* file = CreateExclusive(target, kind, created, code);
    if (file == nullptr) {
        error = Describe("cannot create a file beside " + target.string(), code);
        return {};
    }
    std::fclose(file);
    return created;
}

CAtomicFile::CAtomicFile(fs::path targetPath) : target(std::move(targetPath)) {}

CAtomicFile::~CAtomicFile() {
    if (!committed) {
        Discard();
    }
}

// Can be called repeatedly, as each part resets what it releases. The stream is closed before the
// removal because Windows refuses to delete a file that is open this way, and the slot is freed
// last so that a signal in between still finds the name.
void CAtomicFile::Discard() {
    if (file != nullptr) {
        if (kind != Kind::kStandardOutput) {
            std::fclose(file);
        }
        file = nullptr;
    }
    if (!temporary.empty()) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        temporary.clear();
    }
    Unregister(slot);
}

bool CAtomicFile::Fail(const std::string& what, int code) {
    failed = true;
    // Only the first failure is recorded, so a later one that follows from it does not hide the
    // cause.
    if (error.empty()) {
        error = Describe(what, code);
        errorCode = code;
    }
    Discard();
    return false;
}

// Calling it again while the file is open changes nothing; after a failure or a commit the object
// cannot be reopened.
bool CAtomicFile::Open() {
    if (file != nullptr) {
        return true;
    }
    if (failed || committed) {
        return false;
    }
    if (target == "-") {
        kind = Kind::kStandardOutput;
#ifdef _WIN32
        // Text mode on Windows would turn each "\n" into "\r\n" and alter the bytes.
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        file = stdout;
        return true;
    }
    destination = FollowLinks(target);
    if (destination.empty()) {
        return Fail("cannot write " + target.string(),
                    static_cast<int>(std::errc::too_many_symbolic_link_levels));
    }
    std::error_code code;
    const fs::file_status status = fs::status(destination, code);
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
        // A device or a pipe: there is no file to replace, only a reader to feed.
        kind = Kind::kDirect;
        errno = 0;
        file = std::fopen(destination.string().c_str(), "wb");
        if (file == nullptr) {
            return Fail("cannot write " + target.string(), errno);
        }
        return true;
    }
    RemoveStaleTemporaries(destination);
    int created = 0;
    file = CreateExclusive(destination, "tmp", temporary, created);
    if (file == nullptr) {
        return Fail("cannot create a temporary file beside " + destination.string(), created);
    }
    slot = Register(temporary);
    if (fs::is_regular_file(status)) {
        // The new file takes the old one's permissions, not the default ones.
        fs::permissions(temporary, status.permissions(), fs::perm_options::replace, code);
    }
    // 65536 bytes. setvbuf has to come before any other operation on the stream, and the buffer is
    // a member because it must outlive the stream.
    buffer.resize(1 << 16);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    return true;
}

// Success may only mean that the bytes reached the buffer; a full disk can show up at a later
// Write or in Finish.
bool CAtomicFile::Write(std::string_view bytes) {
    if (file == nullptr || failed) {
        return false;
    }
    errno = 0;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        const int code = errno;
        return kind == Kind::kStandardOutput ? Fail("write error", code)
                                             : Fail("cannot write " + temporary.string(), code);
    }
    return true;
}

bool CAtomicFile::Finish() {
    if (file == nullptr || failed || committed) {
        return false;
    }
    errno = 0;
    if (kind == Kind::kStandardOutput) {
        const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
        const int code = errno;
        file = nullptr;
        // ferror can report an earlier failure without setting errno now; EIO then stands in, so
        // that the message still has a reason.
        return flushed || Fail("write error", code != 0 ? code : EIO);
    }
    // A device or a pipe has nothing to sync to disk.
    const bool flushed = std::fflush(file) == 0 && (kind == Kind::kDirect || SyncToDisk(file));
    // Saved before fclose, which may overwrite it.
    const int code = errno;
    const bool closed = std::fclose(file) == 0;
    // Cleared before Fail, whose Discard would otherwise close the stream a second time.
    file = nullptr;
    if (!flushed || !closed) {
        return Fail("cannot write " + (kind == Kind::kDirect ? target : temporary).string(),
                    code != 0 ? code : errno);
    }
    return true;
}

bool CAtomicFile::Commit() {
    if (!Finish()) {
        return false;
    }
    if (kind == Kind::kReplace) {
        std::error_code code;
        fs::rename(temporary, destination, code);
        if (code) {
            return Fail("cannot replace " + target.string(), code.value());
        }
        // The name no longer belongs to this object, so nothing may try to remove it later.
        temporary.clear();
    }
    Unregister(slot);
    committed = true;
    return true;
}

bool CAtomicFile::CommitPair(CAtomicFile& first, CAtomicFile& second,
                             const std::function<bool()>& afterFirst) {
    // Both are finished before any target is touched; if either fails, the other's temporary goes
    // too.
    if (!first.Finish() || !second.Finish()) {
        first.Discard();
        second.Discard();
        return false;
    }
    CAtomicFile* const files[2] = {&first, &second};
    // Every file replaced gets a name aside, an empty one where nothing was there: a ".old"
    // beside a target tells RecoverPair that both new files were complete.
    fs::path aside[2];
    bool hadOld[2] = {false, false};
    bool replaced[2] = {false, false};
    // Puts back what was there before; the new files go with the temporaries.
    auto restore = [&]() {
        // Example: the first target existed, the second did not, and the second rename fails. The
        // first's aside is renamed over its new file, and the second's empty aside is just
        // removed.
        for (int i = 0; i < 2; ++i) {
            std::error_code ignored;
            if (hadOld[i]) {
                fs::rename(aside[i], files[i]->destination, ignored);
            } else {
                if (replaced[i]) {
                    fs::remove(files[i]->destination, ignored);
                }
                if (!aside[i].empty()) {
                    fs::remove(aside[i], ignored);
                }
            }
            if (files[i]->slot >= 0) {
                slots[files[i]->slot].keep = 0;
            }
            files[i]->Discard();
        }
        return false;
    };
    // Set before any ".old" exists: from then on a signal must leave the temporaries, since
    // RecoverPair needs both to finish the job.
    for (CAtomicFile* file : files) {
        if (file->slot >= 0) {
            slots[file->slot].keep = 1;
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (!files[i]->Direct()) {
            aside[i] = ReserveNameBeside(files[i]->destination, "old", files[i]->error);
            if (aside[i].empty()) {
                files[i]->failed = true;
                return restore();
            }
        }
    }
    for (int i = 0; i < 2; ++i) {
        std::error_code code;
        if (files[i]->Direct() || !fs::exists(fs::symlink_status(files[i]->destination, code))) {
            continue;
        }
        // Renames over the empty file that reserved the name. A target that did not exist skips
        // this and keeps its empty aside.
        fs::rename(files[i]->destination, aside[i], code);
        if (code) {
            files[i]->Fail("cannot move aside " + files[i]->target.string(), code.value());
            return restore();
        }
        hadOld[i] = true;
    }
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && afterFirst && !afterFirst()) {
            files[i]->Fail("cannot replace " + files[i]->target.string(), 0);
            return restore();
        }
        if (files[i]->Direct()) {
            continue;
        }
        std::error_code code;
        fs::rename(files[i]->temporary, files[i]->destination, code);
        if (code) {
            files[i]->Fail("cannot replace " + files[i]->target.string(), code.value());
            return restore();
        }
        files[i]->temporary.clear();
        replaced[i] = true;
    }
    // By now both renames are done, so a kill during this loop leaves at most ".old" files, which
    // RecoverPair just deletes.
    for (int i = 0; i < 2; ++i) {
        Unregister(files[i]->slot);
        files[i]->committed = true;
        std::error_code ignored;
        if (!aside[i].empty()) {
            fs::remove(aside[i], ignored);
        }
    }
    return true;
}

bool RecoverPair(const fs::path& firstTarget, const fs::path& secondTarget) {
    const fs::path targets[2] = {FollowLinks(firstTarget), FollowLinks(secondTarget)};
    if (targets[0].empty() || targets[1].empty()) {
        return false;
    }
    std::vector<CLeftover> leftovers[2] = {Leftovers(targets[0]), Leftovers(targets[1])};
    // The writers that left something, each with what it left of either file.
    std::map<unsigned long long, std::vector<CLeftover>[2]> writers;
    for (int i = 0; i < 2; ++i) {
        for (const CLeftover& leftover : leftovers[i]) {
            // Leftovers of running writers, this process included, never enter the map and so stay
            // untouched.
            if (Abandoned(leftover)) {
                writers[leftover.pid][i].push_back(leftover);
            }
        }
    }
    bool changed = false;
    const auto move = [&changed](const fs::path& from, const fs::path& to) {
        std::error_code ignored;
        fs::rename(from, to, ignored);
        changed = true;
    };
    const auto remove = [&changed](const fs::path& path) {
        std::error_code ignored;
        fs::remove(path, ignored);
        changed = true;
    };
    for (auto& [pid, left] : writers) {
        // One ".old" beside either target is enough: CommitPair reserves these names only after
        // both files are finished.
        const bool renaming = HasOld(left[0], pid) || HasOld(left[1], pid);
        if (pid == 0 && renaming) {
            // The older naming tells nothing of the new files: the pair as it was comes back,
            // unless both new files were already in place.
            std::error_code code;
            const bool whole = fs::exists(targets[0], code) && fs::exists(targets[1], code);
            for (int i = 0; i < 2; ++i) {
                // With both targets present, every leftover is removed. Otherwise each target gets
                // back its first ".old" in path order, and the rest are removed.
                bool restored = whole;
                for (const CLeftover& leftover : left[i]) {
                    if (leftover.old && !restored) {
                        move(leftover.path, targets[i]);
                        restored = true;
                    } else {
                        remove(leftover.path);
                    }
                }
            }
            continue;
        }
        // Example: a writer killed after its first rename left ".old" beside the first target, and
        // ".old" and ".tmp" beside the second. Both ".old" go, the ".tmp" becomes the second
        // target, and both files are new. Without any ".old" the renames had not begun, so the
        // ".tmp" files are removed and the targets stay.
        for (int i = 0; i < 2; ++i) {
            // An empty ".old" stands for a file that was not there.
            for (const CLeftover& leftover : left[i]) {
                if (leftover.old || !renaming) {
                    remove(leftover.path);
                } else {
                    move(leftover.path, targets[i]);
                }
            }
        }
    }
    return changed;
}

// Until this is called, Register fills the slots but nothing acts on them.
void RemoveTemporariesOnSignal() {
    std::signal(SIGINT, RemoveTemporariesAndDie);
    std::signal(SIGTERM, RemoveTemporariesAndDie);
}
