// Where a password could end up besides the wire, and a detector for it.
//
// A capture gives the process a temporary home (HOME and the XDG folders),
// sends its standard output and standard error (file descriptors 1 and 2)
// into files, and has the send guard record every file written. After the
// run, Collect() gathers what was printed, the traffic-log lines the test
// read from the monitor, and the contents of every file written (those the
// guard recorded and everything under the temporary home).
#pragma once

#include "guard_record.h"

#include <map>
#include <string>
#include <vector>

namespace guard {

// The forms a secret may take in text or bytes: its bytes (in any letter
// case), as UTF-16, and its bytes written as hexadecimal or decimal numbers
// (one after another, with or without blanks, commas, colons or "0x").
class SecretDetector {
public:
    explicit SecretDetector(std::string secret);

    // The name of the first form found in `data`; empty when none is.
    std::string Find(const std::string& data) const;

private:
    bool NumbersAt(const std::string& data, std::size_t at, bool hex) const;

    std::string secret_;
    std::vector<std::pair<std::string, std::string>> plainForms_; // name, bytes
};

struct Evidence {
    std::string standardOutput;
    std::string standardError;
    std::vector<std::string> trafficLog;
    std::map<std::string, std::string> files; // path -> contents
};

// Each place where the detector finds the secret, as "where: form".
std::vector<std::string> Leaks(const SecretDetector& detector, const Evidence& evidence);

class Capture {
public:
    Capture();
    ~Capture(); // Stop(), then removes the folder
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Gives file descriptors 1 and 2 and the environment back; what was
    // captured stays readable.
    void Stop();
    const std::string& Home() const { return home_; }
    const RecordFile& Record() const { return record_; }

    // Stop() first. The traffic-log lines are the test's own reading.
    Evidence Collect(std::vector<std::string> trafficLog) const;

private:
    std::string folder_;
    std::string home_;
    std::string outPath_;
    std::string errPath_;
    int savedOut_ = -1;
    int savedErr_ = -1;
    std::map<std::string, std::pair<bool, std::string>> savedEnv_; // name -> (was set, value)
    RecordFile record_;
};

} // namespace guard
