// Safe writing and bounded reading of whole files.
#include "files_test_util.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace files_test;

// Byte i is (i * 11 + seed) mod 256, so Pattern(3, 1) gives 1, 12, 23; different seeds give
// different contents, so a replaced file can be told apart from the old one.
LBytes Pattern(std::size_t n, int seed)
{
    LBytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 11 + static_cast<std::size_t>(seed));
    return b;
}

// Keeps the permission, set-id and sticky bits (07777); the result of stat is ignored, so a failed
// call leaves st zeroed and yields 0.
mode_t ModeOf(const fs::path& p)
{
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// The replacement has a different size and pattern and must keep the 0640 mode set on the old
// file, and the folder must list only the target.
TEST(AtomicWrite, CreatesAndReplacesWithoutLeavingTemporaryFiles)
{
    ScratchDir dir;
    const fs::path target = dir / "a.prs";
    const LBytes first = Pattern(892, 1);
    ASSERT_TRUE(WriteFileAtomically(target, first).ok);
    EXPECT_EQ(ReadAll(target), first);

    ::chmod(target.c_str(), 0640);
    const LBytes second = Pattern(26675, 2);
    const LFileResult r = WriteFileAtomically(target, second);
    ASSERT_TRUE(r.ok) << r.ErrorText();
    EXPECT_EQ(ReadAll(target), second);
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"a.prs"});
}

// The umask is restored before any assertion, so a failed ASSERT cannot return early and leave 022
// in force for later tests; 0644 is 0666 with 022 masked off.
TEST(AtomicWrite, NewFileGetsTheUsualPermissions)
{
    ScratchDir dir;
    const mode_t old = ::umask(022);
    const LFileResult r = WriteFileAtomically(dir / "n.unt", Pattern(10, 3));
    ::umask(old);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(ModeOf(dir / "n.unt"), 0644u);
}

// Writing must succeed and leave only the target, so whatever temporary name is used must also fit
// the name-length limit.
TEST(AtomicWrite, LongNamesStillGetATemporaryFile)
{
    ScratchDir dir;
    const std::string name = std::string(250, 'n') + ".prs"; // 254 bytes: the limit is 255
    const LFileResult r = WriteFileAtomically(dir / name, Pattern(5, 4));
    ASSERT_TRUE(r.ok) << r.ErrorText();
    EXPECT_EQ(dir.Entries(), std::set<std::string>{name});
}

// Passes the calls on, but fails the one named, once, with `err`.
class FailingCalls : public LFileCalls {
public:
    // WriteAtOnce fails the first write; WriteAfterSome lets one write of up to 100 bytes through
    // and fails the next; WriteNoProgress returns 0 on every call without setting errno.
    enum class Step { WriteAtOnce, WriteAfterSome, WriteNoProgress, Fsync, Close, Rename };
    FailingCalls(Step step, int err) : step_(step), err_(err) {}

    ssize_t Write(int fd, const void* data, std::size_t size) override
    {
        if (step_ == Step::WriteAtOnce)
            return Fail();
        if (step_ == Step::WriteNoProgress)
            return 0;
        if (step_ == Step::WriteAfterSome) {
            if (written_ > 0)
                return Fail();
            // Capping the first write at 100 bytes puts partial data in place before the failure,
            // and written_ then makes the following call fail.
            const ssize_t n = LFileCalls::Write(fd, data, std::min<std::size_t>(size, 100));
            written_ += n;
            return n;
        }
        return LFileCalls::Write(fd, data, size);
    }
    int Fsync(int fd) override { return step_ == Step::Fsync ? Fail() : LFileCalls::Fsync(fd); }
    // The real descriptor is closed before the failure is reported, so the injected Close error
    // leaves no descriptor open.
    int Close(int fd) override
    {
        const int r = LFileCalls::Close(fd);
        return step_ == Step::Close ? Fail() : r;
    }
    int Rename(const char* from, const char* to) override
    {
        return step_ == Step::Rename ? Fail() : LFileCalls::Rename(from, to);
    }

private:
    // errno is set before returning -1, so the caller sees the injected error exactly as it would
    // see one from a real system call.
    int Fail()
    {
        errno = err_;
        return -1;
    }
    Step step_;
    int err_;
    ssize_t written_ = 0;
};

// Every step is tried with and without an existing target: the result must carry the injected
// errno and its strerror text, and must leave either the old file alone or an empty folder.
TEST(AtomicWrite, AFailedWriteLeavesTheOldFileAndReportsTheSystemError)
{
    struct Case {
        const char* what;
        FailingCalls::Step step;
        int err;
    };
    const Case cases[] = {
        {"disk full at once", FailingCalls::Step::WriteAtOnce, ENOSPC},
        {"disk full midway", FailingCalls::Step::WriteAfterSome, ENOSPC},
        {"write without progress", FailingCalls::Step::WriteNoProgress, EIO},
        {"fsync", FailingCalls::Step::Fsync, EIO},
        {"close", FailingCalls::Step::Close, EDQUOT},
        {"rename", FailingCalls::Step::Rename, EXDEV},
    };
    for (const Case& c : cases) {
        for (const bool existed : {true, false}) {
            ScratchDir dir;
            const fs::path target = dir / "keep.prs";
            const LBytes old = Pattern(892, 7);
            if (existed)
                WriteRaw(target, old);

            FailingCalls calls(c.step, c.err);
            const LFileResult r = WriteFileAtomically(target, Pattern(892, 8), &calls);
            EXPECT_FALSE(r.ok) << c.what;
            EXPECT_EQ(r.error.value(), c.err) << c.what;
            EXPECT_EQ(r.ErrorText(), std::strerror(c.err)) << c.what;
            if (existed) {
                EXPECT_EQ(ReadAll(target), old) << c.what;
                EXPECT_EQ(dir.Entries(), std::set<std::string>{"keep.prs"}) << c.what;
            } else {
                EXPECT_TRUE(dir.Entries().empty()) << c.what;
            }
        }
    }
}

// Every fifth call fails with EINTR and the others write at most 7 bytes. 892 bytes then need at
// least 128 successful writes plus the interrupted calls, so more than 127 calls proves the writer
// retried and resumed after short writes.
TEST(AtomicWrite, ShortAndInterruptedWritesAreCompleted)
{
    class Trickle : public LFileCalls {
    public:
        int calls = 0;
        ssize_t Write(int fd, const void* data, std::size_t size) override
        {
            if (++calls % 5 == 0) {
                errno = EINTR;
                return -1;
            }
            return LFileCalls::Write(fd, data, std::min<std::size_t>(size, 7));
        }
    };
    ScratchDir dir;
    Trickle trickle;
    const LBytes bytes = Pattern(892, 9);
    ASSERT_TRUE(WriteFileAtomically(dir / "t.prs", bytes, &trickle).ok);
    EXPECT_EQ(ReadAll(dir / "t.prs"), bytes);
    EXPECT_GT(trickle.calls, 892 / 7);
}

// A missing parent folder yields ENOENT, and a folder standing at the target path must survive
// with its contents and with no temporary file beside it.
TEST(AtomicWrite, RealFailuresLeaveNothingBehind)
{
    ScratchDir dir;
    const LFileResult noFolder = WriteFileAtomically(dir / "missing" / "a.prs", Pattern(4, 1));
    EXPECT_FALSE(noFolder.ok);
    EXPECT_EQ(noFolder.error, std::errc::no_such_file_or_directory);

    // A folder where the file should go is not replaced.
    fs::create_directory(dir / "taken.prs");
    WriteRaw(dir / "taken.prs" / "inside", {1, 2, 3});
    const LFileResult onFolder = WriteFileAtomically(dir / "taken.prs", Pattern(4, 1));
    EXPECT_FALSE(onFolder.ok);
    EXPECT_FALSE(onFolder.ErrorText().empty());
    EXPECT_TRUE(fs::is_directory(dir / "taken.prs"));
    EXPECT_EQ(ReadAll(dir / "taken.prs" / "inside"), (LBytes{1, 2, 3}));
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"taken.prs"});
}

// The superuser ignores permission bits, so the test is skipped for it. The folder is made
// read-and-search only (0500), so nothing can be created in it; its permissions are restored
// straight after the call.
TEST(AtomicWrite, AReadOnlyFolderKeepsItsFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    ScratchDir dir;
    const LBytes old = Pattern(892, 3);
    WriteRaw(dir / "ro.prs", old);
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const LFileResult r = WriteFileAtomically(dir / "ro.prs", Pattern(892, 4));
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, std::errc::permission_denied);
    EXPECT_EQ(ReadAll(dir / "ro.prs"), old);
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"ro.prs"});
}

// The result holds the first min(max, size) bytes: max 0 gives an empty but successful read, and
// 1001 or 50000 on a 1000-byte file give all 1000 bytes. A missing path yields ENOENT and a folder
// yields EISDIR.
TEST(ReadHead, ReadsAtMostTheBytesAskedFor)
{
    ScratchDir dir;
    const LBytes bytes = Pattern(1000, 5);
    WriteRaw(dir / "f", bytes);
    struct Case {
        std::size_t max;
        std::size_t expected;
    };
    for (const Case c : {Case{0, 0}, Case{10, 10}, Case{1000, 1000}, Case{1001, 1000}, Case{50000, 1000}}) {
        const LReadResult r = ReadFileHead(dir / "f", c.max);
        ASSERT_TRUE(r.ok) << c.max;
        EXPECT_EQ(r.bytes, LBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.expected))) << c.max;
    }

    const LReadResult missing = ReadFileHead(dir / "none", 10);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, std::errc::no_such_file_or_directory);

    const LReadResult folder = ReadFileHead(dir.path(), 10);
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(folder.error, std::errc::is_a_directory);
}

} // namespace
