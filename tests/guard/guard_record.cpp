/*
 * Turns the send guard's tab-separated record file into Record values and judges them. RecordFile
 * makes a private temporary folder and names its record.txt in the variable the guard reads. On
 * destruction it unsets that variable and removes the folder. Read parses each line into six
 * fields. StaysOnThisMachine, Violations and HasNet work on the parsed list, and they judge by the
 * address text rather than the guard's verdict.
 */
#include "guard_record.h"

#include "send_guard.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace guard {

std::string Record::Text() const
{
    return kind + " " + call + " " + family + " " + address + " " + port + " " + verdict;
}

std::string Record::Ipv4() const
{
    if (kind != "net")
        return {};
    if (family == "inet")
        return address;
    const std::string mapped = "::ffff:";
    if (family == "inet6" && address.rfind(mapped, 0) == 0 && address.find('.') != std::string::npos)
        return address.substr(mapped.size());
    return {};
}

RecordFile::RecordFile()
{
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X's in place, hence the write through data(); an unset or empty
    // TMPDIR falls back to /tmp.
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qk715-guard-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for the send record");
    folder_ = pattern;
    path_ = folder_ + "/record.txt";
    // Overwrites any earlier value, so the whole process records into this file from now on.
    setenv(QK715_GUARD_RECORD_VARIABLE, path_.c_str(), 1);
}

RecordFile::~RecordFile()
{
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void RecordFile::Stop()
{
    const char* current = std::getenv(QK715_GUARD_RECORD_VARIABLE);
    // Unsets only while the variable still names this file, so a newer RecordFile's setting is
    // left alone.
    if (current != nullptr && path_ == current)
        unsetenv(QK715_GUARD_RECORD_VARIABLE);
}

std::vector<Record> RecordFile::Read() const
{
    std::vector<Record> records;
    // A file that was never written gives an empty list, since the stream fails to open.
    std::ifstream in(path_);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        // A trailing empty field is dropped by getline, so a line ending in a tab has too few
        // fields and is rejected.
        while (std::getline(stream, field, '\t'))
            fields.push_back(field);
        if (fields.size() != 6)
            throw std::runtime_error("malformed record line: " + line);
        records.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]});
    }
    return records;
}

bool StaysOnThisMachine(const Record& record)
{
    // A refused record counts as leaving, whatever its address.
    if (record.verdict == "refused")
        return false;
    // Only "-" or a loopback literal counts as local; a host name that is not an address literal,
    // even localhost, counts as leaving.
    if (record.kind == "name")
        return record.address == "-" || [&] {
            in_addr v4{};
            in6_addr v6{};
            if (inet_pton(AF_INET, record.address.c_str(), &v4) == 1)
                return (ntohl(v4.s_addr) >> 24) == 127;
            if (inet_pton(AF_INET6, record.address.c_str(), &v6) == 1)
                return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
            return false;
        }();
    // File records and any other kind never count as leaving.
    if (record.kind != "net")
        return true;
    if (record.family == "unix" || record.family == "netlink" || record.family == "none" ||
        record.family == "unspec")
        return true;
    if (record.family == "inet") {
        in_addr v4{};
        return inet_pton(AF_INET, record.address.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
    }
    if (record.family == "inet6") {
        in6_addr v6{};
        return inet_pton(AF_INET6, record.address.c_str(), &v6) == 1 &&
               (IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127));
    }
    // Any other family, such as af<N>, counts as leaving.
    return false;
}

std::vector<std::string> Violations(const std::vector<Record>& records)
{
    std::vector<std::string> out;
    for (const Record& r : records)
        if ((r.kind == "net" || r.kind == "name") && !StaysOnThisMachine(r))
            out.push_back(r.Text());
    return out;
}

bool HasNet(const std::vector<Record>& records, const std::string& ipv4, unsigned port,
            const std::string& callPrefix)
{
    for (const Record& r : records)
        if (r.Ipv4() == ipv4 && r.port == std::to_string(port) && r.call.rfind(callPrefix, 0) == 0)
            return true;
    return false;
}

} // namespace guard
