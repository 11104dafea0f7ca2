/*
 * Looks for a secret in what a run leaves behind and gathers that material. SecretDetector
 * precomputes byte forms of the secret: as given, in changed case, as UTF-8 from Latin-1 bytes,
 * and as UTF-16 in both byte orders. Find searches for those forms first, then for the bytes
 * written as hexadecimal or decimal numbers. Capture points HOME and the XDG folders into a fresh
 * temporary folder and redirects standard output and error into files there. Collect reads those
 * outputs, the regular files under that home and the files its guard record names; Leaks runs the
 * detector over all of it. Stop restores descriptors and environment.
 */
#include "secret_capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <stdexcept>

namespace guard {

namespace {

bool IsSeparator(char c)
{
    // These are the characters allowed between number tokens, as in "DE AD", "de:ad" or "222,173".
    return c == ' ' || c == '\t' || c == ',' || c == ':' || c == ';' || c == '-' || c == '.';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 64 MiB; Collect skips larger files.
constexpr std::uintmax_t kLargestFileRead = 64u << 20;

} // namespace

// ---- Detector --------------------------------------------------------------------------------

SecretDetector::SecretDetector(std::string secret) : secret_(std::move(secret))
{
    if (secret_.empty())
        throw std::invalid_argument("an empty secret is found everywhere");
    plainForms_.emplace_back("text", secret_);
    // Case forms are added only when they differ, so a secret without letters has a single text
    // form.
    if (Lower(secret_) != secret_)
        plainForms_.emplace_back("text in lower case", Lower(secret_));
    if (Upper(secret_) != secret_)
        plainForms_.emplace_back("text in upper case", Upper(secret_));
    std::string utf8, le, be;
    bool wide = false;
    for (char c : secret_) {
        const auto u = static_cast<unsigned char>(c);
        // A byte at or above 0x80 is treated as a Latin-1 code point: 0xE9 becomes 0xC0|3 = 0xC3,
        // then 0x80|0x29 = 0xA9.
        if (u >= 0x80) {
            wide = true;
            utf8 += static_cast<char>(0xC0 | (u >> 6));
            utf8 += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            utf8 += c;
        }
        // Each byte becomes one UTF-16 code unit, with its zero high byte after it in the
        // little-endian form and before it in the big-endian form.
        le += c;
        le += '\0';
        be += '\0';
        be += c;
    }
    // The UTF-8 form is added only when it differs from the plain bytes.
    if (wide)
        plainForms_.emplace_back("UTF-8 text", utf8);
    plainForms_.emplace_back("UTF-16LE text", le);
    plainForms_.emplace_back("UTF-16BE text", be);
}

bool SecretDetector::NumbersAt(const std::string& data, std::size_t at, bool hex) const
{
    // A decimal match must not start inside a number: "1222" does not match a secret byte of 222.
    if (!hex && at > 0 && IsDigit(data[at - 1]))
        return false; // inside a longer number
    std::size_t p = at;
    for (std::size_t k = 0; k < secret_.size(); ++k) {
        if (k > 0) {
            std::size_t separators = 0;
            // Up to three separators are allowed between tokens, as in "DE, AD"; hexadecimal
            // tokens may also sit directly together, as in "DEAD".
            while (p < data.size() && IsSeparator(data[p]) && separators < 3) {
                ++p;
                ++separators;
            }
            if (!hex && separators == 0)
                return false; // decimal numbers need something between them
        }
        // An optional 0x prefix is accepted before each hexadecimal byte, as in "0xde 0xad".
        if (hex && p + 1 < data.size() && data[p] == '0' && (data[p + 1] == 'x' || data[p + 1] == 'X'))
            p += 2;
        const auto byte = static_cast<unsigned char>(secret_[k]);
        char token[8];
        // Hexadecimal tokens have two digits and are compared in upper case, so "de" matches.
        // Decimal tokens have no leading zeros, so byte 7 matches "7" but not "007".
        std::snprintf(token, sizeof token, hex ? "%02X" : "%u", unsigned(byte));
        for (const char* t = token; *t != '\0'; ++t, ++p)
            if (p >= data.size() || std::toupper(static_cast<unsigned char>(data[p])) != *t)
                return false;
    }
    // A decimal match must also end where a number ends: bytes 1 and 2 do not match "1,23".
    return hex || p >= data.size() || !IsDigit(data[p]);
}

std::string SecretDetector::Find(const std::string& data) const
{
    // Plain forms are tried first, in the order they were added; the first one found names the
    // result.
    for (const auto& [name, bytes] : plainForms_)
        if (data.find(bytes) != std::string::npos)
            return name;
    // Every offset is tried, hexadecimal before decimal, so the scan costs up to the secret's
    // length for each byte of data.
    for (std::size_t at = 0; at < data.size(); ++at) {
        if (NumbersAt(data, at, true))
            return "bytes as hexadecimal numbers";
        if (NumbersAt(data, at, false))
            return "bytes as decimal numbers";
    }
    return {};
}

std::vector<std::string> Leaks(const SecretDetector& detector, const Evidence& evidence)
{
    std::vector<std::string> out;
    auto check = [&](const std::string& where, const std::string& data) {
        const std::string form = detector.Find(data);
        if (!form.empty())
            out.push_back(where + ": " + form);
    };
    check("standard output", evidence.standardOutput);
    check("standard error", evidence.standardError);
    // Traffic log lines are numbered from 1 and quoted in the report.
    for (std::size_t i = 0; i < evidence.trafficLog.size(); ++i)
        check("traffic log line " + std::to_string(i + 1) + " \"" + evidence.trafficLog[i] + "\"",
              evidence.trafficLog[i]);
    for (const auto& [path, contents] : evidence.files)
        check("file " + path, contents);
    return out;
}

// ---- Capture ---------------------------------------------------------------------------------

Capture::Capture()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qk715-capture-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for the capture");
    folder_ = pattern;
    home_ = folder_ + "/home";
    const std::pair<const char*, std::string> variables[] = {
        {"HOME", home_},
        {"XDG_CONFIG_HOME", home_ + "/.config"},
        {"XDG_DATA_HOME", home_ + "/.local/share"},
        {"XDG_CACHE_HOME", home_ + "/.cache"},
        {"XDG_STATE_HOME", home_ + "/.local/state"},
        {"XDG_RUNTIME_DIR", home_ + "/runtime"},
    };
    for (const auto& [name, value] : variables) {
        const char* old = std::getenv(name);
        // Both whether each variable was set and its old value are saved, so Stop can restore it
        // or unset it.
        savedEnv_[name] = {old != nullptr, old != nullptr ? old : ""};
        std::filesystem::create_directories(value);
        setenv(name, value.c_str(), 1);
    }
    // The runtime folder is limited to its owner, as the XDG runtime directory must be.
    std::filesystem::permissions(home_ + "/runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);

    outPath_ = folder_ + "/stdout.txt";
    errPath_ = folder_ + "/stderr.txt";
    // Flushed before redirecting, so text already buffered reaches the real outputs rather than
    // the capture files.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    auto redirect = [](int target, const std::string& path) {
        // The duplicate keeps the original destination for Stop, and the capture file is created
        // readable by its owner only.
        const int saved = dup(target);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (saved < 0 || fd < 0 || dup2(fd, target) < 0)
            throw std::runtime_error("cannot capture descriptor " + std::to_string(target));
        ::close(fd);
        return saved;
    };
    savedOut_ = redirect(STDOUT_FILENO, outPath_);
    savedErr_ = redirect(STDERR_FILENO, errPath_);
}

Capture::~Capture()
{
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void Capture::Stop()
{
    // Flushes what was written during the capture into the files before the descriptors are
    // switched back.
    if (savedOut_ >= 0 || savedErr_ >= 0) {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(stdout);
        std::fflush(stderr);
    }
    if (savedOut_ >= 0) {
        dup2(savedOut_, STDOUT_FILENO);
        ::close(savedOut_);
        // Set to -1 after restoring, so a second call, as from the destructor, leaves the
        // descriptors alone.
        savedOut_ = -1;
    }
    if (savedErr_ >= 0) {
        dup2(savedErr_, STDERR_FILENO);
        ::close(savedErr_);
        savedErr_ = -1;
    }
    for (const auto& [name, old] : savedEnv_) {
        if (old.first)
            setenv(name.c_str(), old.second.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    savedEnv_.clear();
    record_.Stop();
}

Evidence Capture::Collect(std::vector<std::string> trafficLog) const
{
    Evidence evidence;
    evidence.standardOutput = ReadWhole(outPath_);
    evidence.standardError = ReadWhole(errPath_);
    evidence.trafficLog = std::move(trafficLog);

    // A set, so a file that was both recorded and found under home is read once, and paths come in
    // sorted order.
    std::set<std::string> paths;
    for (const guard::Record& r : record_.Read())
        if (r.kind == "file")
            paths.insert(r.address);
    std::error_code error;
    // An error ends the walk quietly; a missing home adds no paths.
    for (auto it = std::filesystem::recursive_directory_iterator(home_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        paths.insert(it->path().string());
    for (const std::string& path : paths) {
        if (path == outPath_ || path == errPath_)
            continue; // read above
        // The stat happens at read time, so a file the guard recorded but that was later removed
        // fails it and is skipped.
        struct stat info {};
        // Devices (the serial port is the wire itself), pipes and sockets
        // are no files; a file removed again cannot be read.
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            std::uintmax_t(info.st_size) > kLargestFileRead)
            continue;
        evidence.files[path] = ReadWhole(path);
    }
    return evidence;
}

} // namespace guard
