// Serves one simulated processor over the editor's links: a TCP listener on
// 127.0.0.1, a pseudo-terminal standing in for the RS-232 port, a device on
// an in-process fake HID bus, and the UDP discovery responder on 127.0.0.1.
//
// One I/O thread (poll) carries every socket and the pty, and writes the
// replies at their due times, so a reply delay never blocks a caller. The
// HID output handler runs on the editor's writer thread: it only hands the
// report to the processor and queues the answer for the I/O thread.
//
// Every link binds and sends to 127.0.0.1 only.
#pragma once

#include "sim_processor.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LFakeHidBus;

namespace sim {

inline constexpr std::uint16_t kSimTcpPort = 9761;
inline constexpr std::uint16_t kSimUdpPort = 30303;
inline constexpr std::uint16_t kSimHidVendor = 0x0168;
inline constexpr std::uint16_t kSimHidProduct = 0x0821;
inline constexpr std::size_t kSimHidReportLength = 65; // report ID + 64 bytes

class LSimServer {
public:
    LSimServer();
    ~LSimServer(); // Stop()
    LSimServer(const LSimServer&) = delete;
    LSimServer& operator=(const LSimServer&) = delete;

    // The processor behind every link (state, log, fault knobs).
    LSimProcessor& Processor() { return processor_; }

    // Listens on 127.0.0.1:port (0 = any free port); returns the port bound,
    // 0 on failure. A second call returns the port already bound.
    std::uint16_t StartTcp(std::uint16_t port = kSimTcpPort);
    // Opens a pseudo-terminal in raw mode; returns the path of its slave side
    // (what the editor opens as its serial port), empty on failure.
    std::string StartPty();
    // Plugs the processor's HID device (0x0168:0x0821, reports of 65 bytes)
    // into the bus; returns the device path. The bus must outlive the server
    // (or Stop() must come first).
    std::string StartHid(LFakeHidBus& bus);
    // Answers discovery datagrams on 127.0.0.1:port (0 = any free port);
    // returns the port bound, 0 on failure, also when another socket holds
    // the port (a second simulator never shares a first one's datagrams).
    std::uint16_t StartUdp(std::uint16_t port = kSimUdpPort);

    // Closes every link, unplugs the HID device and joins the I/O thread.
    // The server can be started again afterwards.
    void Stop();

    std::uint16_t TcpPort() const;
    std::string PtyPath() const;
    std::string HidPath() const; // empty while unplugged
    std::uint16_t UdpPort() const;

    // TCP clients connected now.
    std::size_t TcpClientCount() const { return tcpClients_.load(); }
    // Discovery datagrams answered.
    std::size_t DiscoveryAnswerCount() const { return discoveryAnswers_.load(); }

    // The close fault ends a TCP connection after the reply (the listener
    // keeps accepting), makes the pty ignore everything until ResumePty, and
    // unplugs the HID device a moment (50 ms) after the reply, which it
    // answers nothing more in between; ReplugHid plugs it in again under a
    // new path, which is returned. ResumePty also calls off a hang-up still
    // on its way (its reply delayed, or queued behind delayed ones): the line
    // answers from then on, whatever was planned before.
    void ResumePty();
    std::string ReplugHid();
    // Drops every TCP client now (the listener stays).
    void DisconnectTcpClients();
    // From now on every TCP connection the server ends (dropped, closed by
    // the close fault, or by Stop) ends with a reset, as the connections of
    // a processor that dies do, instead of an orderly close.
    void SetAbortiveClose(bool on) { abortiveClose_ = on; }
    // Whether the pty stopped answering because of the close fault.
    bool PtyHungUp() const;

private:
    // HidUnplug: the deferred end of a HID device closed by the close fault.
    enum class Kind { Tcp, Pty, Hid, HidUnplug };
    struct Target {
        Kind kind;
        std::uint64_t id;
        bool operator<(const Target& o) const { return kind != o.kind ? kind < o.kind : id < o.id; }
    };
    struct Pending {
        Target target;
        LSimBytes bytes;
        bool close = false;
        std::string path; // HidUnplug: the device to unplug
        std::uint64_t ptyResumes = 0; // Pty: ptyResumes_ when it was planned
    };
    struct Client;
    using Clock = std::chrono::steady_clock;

    // Ends a TCP client's connection (see SetAbortiveClose).
    void CloseTcp(int& fd);
    void EnsureThread();
    void Wake();
    void Run();
    // `ptyResumes`: for the pty, ptyResumes_ read before the processor
    // planned the writes (a ResumePty in between calls their hang-up off).
    void Schedule(Target target, const std::vector<LSimWrite>& writes, Clock::time_point arrived,
                  std::uint64_t ptyResumes = 0);
    void Execute(std::vector<Pending>& due);
    void OnHidReport(std::uint64_t generation, const std::uint8_t* report, std::size_t length);
    std::string PlugHidLocked();

    LSimProcessor processor_;

    mutable std::mutex mutex_;
    std::thread thread_;
    bool stop_ = false;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;

    int listenFd_ = -1;
    std::uint16_t tcpPort_ = 0;
    bool dropClients_ = false;
    int udpFd_ = -1;
    std::uint16_t udpPort_ = 0;
    int ptyMaster_ = -1;
    int ptySlaveHold_ = -1; // keeps the slave side open so the master never hangs up
    std::string ptyPath_;
    bool ptyHungUp_ = false;
    std::uint64_t ptyResumes_ = 0; // ResumePty calls: a hang-up planned before one is void

    LFakeHidBus* hidBus_ = nullptr;
    std::string hidPath_;
    std::uint64_t hidGeneration_ = 0;
    std::vector<std::string> hidClosing_; // closed devices still plugged for a moment
    std::mutex hidLinkMutex_;
    LSimLink hidLink_;

    std::multimap<Clock::time_point, Pending> queue_;
    std::map<Target, Clock::time_point> lastDue_;

    std::vector<std::unique_ptr<Client>> clients_; // I/O thread only
    std::uint64_t nextClientId_ = 1;
    std::atomic<std::size_t> tcpClients_{0};
    std::atomic<bool> abortiveClose_{false};
    std::atomic<std::size_t> discoveryAnswers_{0};
    LSimLink ptyLink_; // I/O thread only
};

} // namespace sim
