// Reading the send guard's record (send_guard.h) in a test, and judging it
// independently of the guard's own verdict.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace guard {

struct Record {
    std::string kind;    // net, name, file
    std::string call;    // connect, sendto, sendmsg, sendmmsg, getaddrinfo, open, ...
    std::string family;  // inet, inet6, unix, netlink, unspec, none, af<N>
    std::string address; // address text, name or path
    std::string port;
    std::string verdict; // allowed, refused, written

    std::string Text() const;
    // The IPv4 destination of a network record, also when it went through
    // an IPv6 socket as ::ffff:a.b.c.d; empty for any other.
    std::string Ipv4() const;
};

// A fresh record file in a new temporary folder, named in the environment
// for the whole process; removed again (with the folder) by the destructor.
class RecordFile {
public:
    RecordFile();
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    const std::string& Path() const { return path_; }
    // Every line recorded so far.
    std::vector<Record> Read() const;
    // Stops recording (the variable is removed); what was recorded stays.
    void Stop();

private:
    std::string folder_;
    std::string path_;
};

// Whether a network record's destination is this machine, judged from the
// record's own address: IPv4 127.0.0.0/8, IPv6 ::1 (or ::ffff:127.x.x.x);
// local sockets (unix, netlink) and records without an address count as on
// this machine. Anything else, and any refused record, is not.
bool StaysOnThisMachine(const Record& record);

// The network and name records that leave this machine or were refused,
// each as one line of text.
std::vector<std::string> Violations(const std::vector<Record>& records);

// Whether a network record to this IPv4 address and port exists, of a call
// whose name starts with `callPrefix` ("send" for every kind of send).
bool HasNet(const std::vector<Record>& records, const std::string& ipv4, unsigned port,
            const std::string& callPrefix = std::string());

} // namespace guard
