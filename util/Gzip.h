#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

class CAtomicFile;

// Reads a gzip-compressed or a plain file (zlib tells them apart by content), or standard
// input. A damaged or cut gzip stream is an error, never an early end.
class CGzipReader {
public:
    CGzipReader() = default;
    ~CGzipReader();
    CGzipReader(const CGzipReader&) = delete;
    CGzipReader& operator=(const CGzipReader&) = delete;

    // False when it cannot be opened (`Error()` says why, as the system put it); a pipe or
    // a device is refused at once. "-" is standard input.
    bool Open(const std::string& path);
    bool OpenStandardInput();
    bool IsOpen() const { return file != nullptr; }
    // True when the open file is gzip-compressed, false when it is read as it stands.
    bool IsCompressed() const { return file != nullptr && gzdirect(file) == 0; }
    // Up to `size` bytes; 0 at the end; -1 on damage or a read error (`Error()` says which).
    int64_t Read(void* out, std::size_t size);
    // Exactly `size` bytes; false when fewer are left or the stream is damaged.
    bool ReadExact(void* out, std::size_t size);
    // False when closing reports damage that reading had not yet seen.
    bool Close();
    const std::string& Error() const { return error; }
    // The error without the file's name ("No such file or directory").
    const std::string& Reason() const { return reason; }

private:
    bool Fail(const std::string& what);
    bool Opened();

    gzFile file = nullptr;
    std::string name;
    std::string error;
    std::string reason;
};

// Compresses into an atomic file: the caller commits the file after Finish.
class CGzipWriter {
public:
    explicit CGzipWriter(CAtomicFile& output, int level = 6);
    ~CGzipWriter();
    CGzipWriter(const CGzipWriter&) = delete;
    CGzipWriter& operator=(const CGzipWriter&) = delete;

    bool Write(std::string_view bytes);
    bool Finish(); // ends the gzip stream
    const std::string& Error() const { return error; }

private:
    bool Deflate(int flush);

    CAtomicFile& output;
    z_stream stream{};
    bool started = false;
    bool failed = false;
    std::vector<char> buffer;
    std::string error;
};
