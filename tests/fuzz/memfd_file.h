// A file in memory that holds the current input, for the operations that
// read a file by its path.
#pragma once

#include "fuzz_check.h"

#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace fuzz {

class InputFile {
public:
    InputFile() : fd_(::memfd_create("qk715-fuzz-input", MFD_CLOEXEC))
    {
        FUZZ_CHECK(fd_ >= 0);
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }

    // Replaces the file's contents with `bytes`; returns its path.
    const std::string& Hold(const std::uint8_t* bytes, std::size_t size)
    {
        FUZZ_CHECK(::ftruncate(fd_, 0) == 0);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(fd_, bytes + done, size - done, off_t(done));
            FUZZ_CHECK(n > 0);
            done += std::size_t(n);
        }
        return path_;
    }

private:
    int fd_;
    std::string path_;
};

} // namespace fuzz
