// Reading and writing whole settings files.
//
// A file is written to a temporary file in the target's folder, flushed to
// the disk and then renamed over the target, so the target is either the old
// file or the complete new one, never something in between. A write that
// fails leaves the target as it was and removes the temporary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <sys/types.h>

// The operating-system calls that a write goes through. The default passes
// them on; tests put a failing one in its place.
class LFileCalls {
public:
    virtual ~LFileCalls() = default;
    virtual ssize_t Write(int fd, const void* data, std::size_t size);
    virtual int Fsync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
};

struct LFileResult {
    bool ok = false;
    std::error_code error; // the system's error when !ok

    // The system's message for the error ("No space left on device").
    std::string ErrorText() const { return error.message(); }
};

struct LReadResult : LFileResult {
    std::vector<std::uint8_t> bytes;
};

// Reads at most `maxBytes` bytes from the start of the file. A longer file
// yields exactly `maxBytes` bytes, so a caller that needs an exact size asks
// for one byte more than it accepts.
LReadResult ReadFileHead(const std::filesystem::path& path, std::size_t maxBytes);

// Replaces (or creates) `target` with `bytes`: write to a temporary file in
// the same folder, fsync, close, rename over the target, fsync the folder.
// An existing target keeps its permission bits; a new one gets the usual
// ones (0666 less the umask). `calls` null: the system's own calls.
LFileResult WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                                LFileCalls* calls = nullptr);
