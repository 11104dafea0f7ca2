#include "file_io.h"

#include <cerrno>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

LFileResult Failed(std::error_code ec)
{
    LFileResult r;
    r.error = ec;
    return r;
}

// Longest part of the target's name that goes into the temporary name, so
// that the temporary name stays within the usual 255-byte limit.
constexpr std::size_t kTempNameKeep = 200;
constexpr int kTempNameTries = 100;

std::string RandomSuffix()
{
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kChars) - 2);
    std::string s(8, 'x');
    for (char& ch : s)
        ch = kChars[pick(gen)];
    return s;
}

// Creates a new temporary file next to `target`; returns its descriptor and
// path, or -1 with errno set.
int CreateTempFile(const std::filesystem::path& target, std::filesystem::path& tempPath)
{
    std::string name = target.filename().native();
    if (name.size() > kTempNameKeep)
        name.resize(kTempNameKeep);
    for (int i = 0; i < kTempNameTries; ++i) {
        tempPath = target.parent_path() / ("." + name + "." + RandomSuffix() + ".tmp");
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(LFileCalls& calls, int fd, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = calls.Write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) { // a write that makes no progress would loop for ever
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable. Some file systems cannot sync a folder;
// the file is in place by then, so a failure here is not reported.
void SyncFolder(const std::filesystem::path& target)
{
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

ssize_t LFileCalls::Write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int LFileCalls::Fsync(int fd) { return ::fsync(fd); }
int LFileCalls::Close(int fd) { return ::close(fd); }
int LFileCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }

LReadResult ReadFileHead(const std::filesystem::path& path, std::size_t maxBytes)
{
    LReadResult r;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.error = LastError();
        return r;
    }
    r.bytes.resize(maxBytes);
    std::size_t done = 0;
    while (done < maxBytes) {
        const ssize_t n = ::read(fd, r.bytes.data() + done, maxBytes - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            r.error = LastError();
            ::close(fd);
            r.bytes.clear();
            return r;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    r.bytes.resize(done);
    r.ok = true;
    return r;
}

LFileResult WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                                LFileCalls* calls)
{
    LFileCalls system;
    LFileCalls& io = calls ? *calls : system;

    if (!target.has_filename())
        return Failed(std::make_error_code(std::errc::is_a_directory));

    std::filesystem::path tempPath;
    const int fd = CreateTempFile(target, tempPath);
    if (fd < 0)
        return Failed(LastError());

    // An existing file keeps its permissions when it is replaced.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);

    std::error_code ec;
    if (!WriteAll(io, fd, bytes) || io.Fsync(fd) != 0) {
        ec = LastError();
        io.Close(fd);
    } else if (io.Close(fd) != 0) {
        ec = LastError();
    } else if (io.Rename(tempPath.c_str(), target.c_str()) != 0) {
        ec = LastError();
    }
    if (ec) {
        ::unlink(tempPath.c_str());
        return Failed(ec);
    }
    SyncFolder(target);
    LFileResult r;
    r.ok = true;
    return r;
}
