/*
 * Streams gzip data in and out through zlib. On the reading side both ways of opening end in
 * Opened, Read loops over gzread, ReadExact builds on Read, and Close can still turn up damage;
 * Fail keeps the error for the caller. On the writing side Write and Finish both feed Deflate,
 * which drains the compressor into the CAtomicFile. A failed writer stays failed, and its output
 * is a complete gzip stream only once Finish has returned true.
 */
#include "util/Gzip.h"

#include "util/AtomicFile.h"
#include "util/SystemCause.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// A descriptor of standard input of its own, so that closing the stream leaves stdin open.
int DuplicateStandardInput() {
#ifdef _WIN32
    // Binary mode is set first so that the duplicate has it too: text mode would translate line
    // ends and spoil compressed bytes.
    _setmode(_fileno(stdin), _O_BINARY);
    return _dup(_fileno(stdin));
#else
    return dup(fileno(stdin));
#endif
}

void CloseDescriptor(int fd) {
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
}

constexpr unsigned kChunk = 1u << 30; // gzread/gzwrite count in unsigned int

} // namespace

CGzipReader::~CGzipReader() {
    if (file != nullptr) {
        gzclose(file);
    }
}

// Only the first failure is kept, in both forms, until the next open clears it. The constant false
// lets callers write `return Fail(...)`.
bool CGzipReader::Fail(const std::string& what) {
    if (error.empty()) {
        error = name + ": " + what;
        reason = what;
    }
    return false;
}

bool CGzipReader::Open(const std::string& path) {
    if (path == "-") {
        return OpenStandardInput();
    }
    name = path;
    error.clear();
    reason.clear();
    // A pipe or a device would block or never end: only a regular file (or a link to one)
    // is read by name.
    std::error_code code;
    // The error_code form does not throw. For a missing file neither test below fires, and gzopen
    // then fails with the system's own cause.
    const std::filesystem::file_status status = std::filesystem::status(path, code);
    if (std::filesystem::is_directory(status)) {
        return Fail(std::generic_category().message(EISDIR));
    }
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return Fail(util::kNotARegularFile);
    }
    // zlib can fail without setting errno, for example when memory runs out; Opened would then
    // report a stale cause.
    errno = 0;
    file = gzopen(path.c_str(), "rb");
    return Opened();
}

bool CGzipReader::OpenStandardInput() {
    name = "standard input";
    error.clear();
    errno = 0;
    const int fd = DuplicateStandardInput();
    if (fd >= 0) {
        file = gzdopen(fd, "rb");
        // On success gzclose also closes the descriptor; after a failure it is still ours to
        // close.
        if (file == nullptr) {
            CloseDescriptor(fd);
        }
    }
    return Opened();
}

bool CGzipReader::Opened() {
    if (file == nullptr) {
        return Fail(errno != 0 ? std::generic_category().message(errno) : "cannot be opened");
    }
    // zlib accepts a new buffer size only before the first read, hence here.
    gzbuffer(file, 1u << 17);
    return true;
}

int64_t CGzipReader::Read(void* out, std::size_t size) {
    if (file == nullptr) {
        Fail("not open");
        return -1;
    }
    auto* at = static_cast<char*>(out);
    int64_t total = 0;
    while (size > 0) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size, kChunk));
        const int got = gzread(file, at, chunk);
        int code = Z_OK;
        // Asked after each gzread, because a cut stream can still yield bytes: the count alone
        // would look like a normal end.
        const char* message = gzerror(file, &code);
        // Z_BUF_ERROR: the input ended inside the gzip stream, a cut file.
        if (code == Z_BUF_ERROR) {
            Fail("the gzip data end too early (a cut file?)");
            return -1;
        }
        if (got < 0 || code != Z_OK) {
            Fail(code == Z_ERRNO ? std::generic_category().message(errno)
                                 : std::string("damaged gzip data (") + message + ")");
            return -1;
        }
        total += got;
        if (static_cast<unsigned>(got) < chunk) {
            break;
        }
        at += got;
        size -= chunk;
    }
    return total;
}

bool CGzipReader::ReadExact(void* out, std::size_t size) {
    const int64_t got = Read(out, size);
    if (got < 0) {
        return false;
    }
    if (static_cast<std::size_t>(got) != size) {
        return Fail("ends too early");
    }
    return true;
}

bool CGzipReader::Close() {
    if (file == nullptr) {
        return error.empty();
    }
    const int code = gzclose(file);
    // Cleared before the result is judged, so that neither the destructor nor a second Close frees
    // the handle again.
    file = nullptr;
    if (code == Z_BUF_ERROR) {
        return Fail("the gzip data end too early (a cut file?)");
    }
    if (code != Z_OK) {
        return Fail("cannot be read to the end");
    }
    return error.empty();
}

CGzipWriter::CGzipWriter(CAtomicFile& outputFile, int level) : output(outputFile) {
    // 16 + MAX_WBITS: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&stream, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        failed = true;
        error = "cannot start compression";
        return;
    }
    started = true;
    buffer.resize(1u << 18);
}

CGzipWriter::~CGzipWriter() {
    if (started) {
        deflateEnd(&stream);
    }
}

bool CGzipWriter::Deflate(int flush) {
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        const int rc = deflate(&stream, flush);
        // Z_BUF_ERROR is let through: it only means there was nothing left to do, as when the
        // previous round filled the buffer exactly.
        if (rc == Z_STREAM_ERROR) {
            failed = true;
            error = "compression failed";
            return false;
        }
        const std::size_t produced = buffer.size() - stream.avail_out;
        if (!output.Write(std::string_view(buffer.data(), produced))) {
            failed = true;
            error = output.Error();
            return false;
        }
        if (flush == Z_FINISH && rc == Z_STREAM_END) {
            return true;
        }
    } while (stream.avail_out == 0 || flush == Z_FINISH);
    return true;
}

bool CGzipWriter::Write(std::string_view bytes) {
    while (!failed && !bytes.empty()) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size(), kChunk);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream.avail_in = static_cast<uInt>(chunk);
        if (!Deflate(Z_NO_FLUSH)) {
            return false;
        }
        // Deflate returns true only after a round that left room in the buffer, which means zlib
        // has taken the whole chunk.
        bytes.remove_prefix(chunk);
    }
    return !failed;
}

// Needed even when nothing was written: it produces the header and trailer of an empty stream.
bool CGzipWriter::Finish() {
    if (failed) {
        return false;
    }
    stream.next_in = nullptr;
    stream.avail_in = 0;
    return Deflate(Z_FINISH);
}
