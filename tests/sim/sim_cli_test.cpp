// The qk715-sim program: its options, what it prints, its links, and a
// clean stop on SIGINT and SIGTERM.
#include "sim_frame.h"
#include "sim_test_util.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// The program is spawned with the test's own environment.
extern char** environ;

namespace sim {
namespace {

using namespace std::chrono_literals;

// One run of the program with its standard output (and error) on a pipe.
class Program {
public:
    explicit Program(std::vector<std::string> args)
    {
        // The program path becomes argv[0].
        args.insert(args.begin(), QK715_SIM_PATH);
        int fds[2];
        // O_CLOEXEC keeps both pipe ends out of the child; dup2 makes new descriptors 1 and 2
        // without that flag, so the child keeps only those.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output and standard error share the one pipe, so WaitForLine and Output see
        // both.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        std::vector<char*> argv;
        // data() gives the non-const char* that posix_spawn takes; the strings live in args until
        // the constructor returns, after the spawn.
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // On failure pid_ stays -1, so Started() is false and the destructor does not kill
        // anything.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The parent's write end is closed just above, so reads get end of file once the program
        // has closed its output.
        out_ = fds[0];
    }
    ~Program()
    {
        // A program still running at the end is killed and reaped, so no process outlives the
        // test.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            ::close(out_);
    }

    // Reads output until a whole line starts with `prefix`; returns the rest
    // of that line, or nothing when the time is up.
    std::optional<std::string> WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout = 10000ms)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // Scans all output from its start on each pass, so a line read during an earlier call
            // is still found, and the lines may be waited for in any order.
            for (std::size_t at = 0; at < text_.size();) {
                const std::size_t eol = text_.find('\n', at);
                // Only whole lines count; an unfinished last line waits for more output.
                if (eol == std::string::npos)
                    break;
                if (text_.compare(at, prefix.size(), prefix) == 0)
                    return text_.substr(at + prefix.size(), eol - at - prefix.size());
                at = eol + 1;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{out_, POLLIN, 0};
            // Waits only for the time left; a timeout or a poll error gives nothing.
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char buf[512];
            const ssize_t n = ::read(out_, buf, sizeof buf);
            // End of file or a read error: the program has closed its output.
            if (n <= 0)
                return std::nullopt;
            text_.append(buf, static_cast<std::size_t>(n));
        }
    }

    // Exit status after `sig` (0 = just wait); -1 when it did not end normally.
    int Stop(int sig)
    {
        // With sig 0 it only waits for the program to end by itself.
        if (sig)
            ::kill(pid_, sig);
        int status = 0;
        // 1000 tries of 10 ms each make the ten seconds.
        for (int i = 0; i < 1000; ++i) { // ten seconds' patience
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // Marks the program as ended, so the destructor neither kills it nor waits for it.
                pid_ = -1;
                ReadToEnd();
                // An end by a signal gives -1, as does a program still running after ten seconds;
                // the destructor then kills that one.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10000);
        }
        return -1;
    }

    // Collects what is left of the output once the program has ended.
    void ReadToEnd()
    {
        pollfd p{out_, POLLIN, 0};
        char buf[512];
        // Each read waits up to one second; a timeout, end of file or error ends the loop.
        while (::poll(&p, 1, 1000) > 0) {
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0)
                break;
            text_.append(buf, static_cast<std::size_t>(n));
        }
    }

    bool Started() const { return pid_ > 0; }
    const std::string& Output() const { return text_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string text_;
};

TEST(SimCli, HelpAndBadOptions)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // Help exits with 0, bad options with 2, and an image that cannot be read with 1.
    const Case cases[] = {
        {{"--help"}, 0, "--tcp-port N"},
        {{"--frobnicate"}, 2, "unknown option --frobnicate"},
        {{"--tcp-port", "65536"}, 2, "--tcp-port"},
        {{"--device-id", "255"}, 2, "--device-id"},
        {{"--udp-port"}, 2, "missing value"},
        {{"--lock", "12345"}, 2, "--lock"},
        {{"--no-tcp", "--no-udp", "--no-pty", "--image", "/nonexistent/image"}, 1, "/nonexistent/image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Program program(c.args);
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.Stop(0), c.status);
        EXPECT_NE(program.Output().find(c.says), std::string::npos) << program.Output();
    }
}

// A port that another program holds (a user's simulator already running,
// say) ends the program with its message, for datagrams as for TCP: a
// second simulator never shares the first one's port.
TEST(SimCli, APortInUseEndsTheProgram)
{
    struct Case {
        int type;
        const char* option;
        std::vector<std::string> others;
        const char* says;
    };
    const Case cases[] = {
        {SOCK_STREAM, "--tcp-port", {"--no-udp", "--no-pty"}, "cannot listen on 127.0.0.1:"},
        {SOCK_DGRAM, "--udp-port", {"--no-tcp", "--no-pty"}, "cannot bind 127.0.0.1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // The holder allows address reuse, as the simulator's own sockets
        // may.
        const int held = ::socket(AF_INET, c.type | SOCK_CLOEXEC, 0);
        ASSERT_GE(held, 0);
        const int one = 1;
        ::setsockopt(held, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // Port 0 lets the system choose a free loopback port; getsockname then reads which one it
        // chose.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&addr), length), 0);
        ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&addr), &length), 0);
        if (c.type == SOCK_STREAM) {
            // A TCP port counts as held only while a socket is listening on it.
            ASSERT_EQ(::listen(held, 1), 0);
        }
        const std::string port = std::to_string(ntohs(addr.sin_port));
        std::vector<std::string> args = c.others;
        args.push_back(c.option);
        args.push_back(port);
        Program program(args);
        ASSERT_TRUE(program.Started());
        const int status = program.Stop(0); // ends by itself, or is killed by the destructor
        ::close(held);
        EXPECT_EQ(status, 1) << program.Output();
        // The message is followed by the port that was held.
        EXPECT_NE(program.Output().find(c.says + port), std::string::npos) << program.Output();
    }
}

TEST(SimCli, ServesOnLoopbackAndStopsOnSignals)
{
    // A 886-byte image file to start from, of this test's own, removed at
    // the end however the test ends.
    std::string imagePath = (std::filesystem::temp_directory_path() / "qk715-sim-test-XXXXXX").string();
    // mkstemp writes the chosen name into the buffer in place, hence data().
    const int fd = ::mkstemp(imagePath.data());
    ASSERT_GE(fd, 0);
    // Its destructor unlinks the file on every way out of the test, an ASSERT's early return
    // included.
    struct RemovedAtTheEnd {
        const std::string& path;
        ~RemovedAtTheEnd() { ::unlink(path.c_str()); }
    } removed{imagePath};
    LSimBytes image(886);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(::write(fd, image.data(), image.size()), 886);
    ::close(fd);

    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        // Port 0 lets the program choose its ports; it prints the ones it chose.
        Program program({"--tcp-port", "0", "--udp-port", "0", "--image", imagePath, "--device-id", "9"});
        // Each wait scans the whole output, so the three lines may come in any order.
        const std::optional<std::string> tcp = program.WaitForLine("tcp 127.0.0.1:");
        const std::optional<std::string> pty = program.WaitForLine("serial ");
        const std::optional<std::string> udp = program.WaitForLine("udp 127.0.0.1:");
        ASSERT_TRUE(tcp && pty && udp) << program.Output();
        EXPECT_TRUE(program.WaitForLine("device id 9"));
        const int port = std::stoi(*tcp);
        EXPECT_GT(std::stoi(*udp), 0);
        struct stat st {};
        // The printed serial path must exist and be a character device.
        EXPECT_EQ(::stat(pty->c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));

        const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // Device id 9 matches --device-id, with the argument 2.
        const LSimBytes request = SimCommand(9, op::kReadCurrentBlock, {2});
        ASSERT_EQ(::write(sock, request.data(), request.size()), static_cast<ssize_t>(request.size()));
        test::LFrameReader reader(sock);
        const std::optional<LSimFrame> block = reader.Next(10000ms);
        ::close(sock);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->a, 9);
        // 51 bytes: one leading byte, then 50 image bytes.
        ASSERT_EQ(block->payload.size(), 51u);
        // The 50 bytes after the first are the image's, starting at offset 100.
        EXPECT_TRUE(std::equal(block->payload.begin() + 1, block->payload.end(), image.begin() + 100));

        // Either signal must end the program normally with status 0.
        EXPECT_EQ(program.Stop(sig), 0);
        // The stop message names the signal and counts the one frame served.
        EXPECT_NE(program.Output().find(sig == SIGINT ? "stopped (SIGINT), 1 frames" : "stopped (SIGTERM), 1 frames"),
                  std::string::npos)
            << program.Output();
    }
}

} // namespace
} // namespace sim
