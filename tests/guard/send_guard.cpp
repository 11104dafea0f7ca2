// The send guard (see send_guard.h). Every wrapper looks up the next
// definition of its function (the C library's, or a sanitizer's in front of
// it) once, and the record file is written with plain system calls, so the
// guard never calls into itself.
#undef _FORTIFY_SOURCE
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif

#include "send_guard.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/netlink.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>

namespace {

// ---- The record file ---------------------------------------------------------------------

void AppendLine(const char* line, std::size_t length)
{
    // The record goes to the file named by this variable, looked up on each call; with the
    // variable unset or empty, nothing is recorded and every wrapped call still goes through.
    const char* path = getenv(QK715_GUARD_RECORD_VARIABLE);
    if (path == nullptr || *path == '\0')
        return;
    // The open, write and close below may set errno, and Record also runs before getaddrinfo's
    // real call; putting errno back leaves the wrapped call's caller seeing only the errno of the
    // call it made.
    const int saved = errno;
    // The file is opened again for each line and never held open, so no descriptor of the guard's
    // is left for the program to see or close. O_APPEND puts every line at the end, O_CREAT makes
    // the file (mode 0600) on the first line, and O_CLOEXEC keeps the descriptor out of programs
    // started with exec.
    const int fd = static_cast<int>(
        syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    // When the file cannot be opened, or the write fails or is short, the line is dropped without
    // a word, because the wrapped call must not fail on account of the record.
    if (fd >= 0) {
        // One write per line: lines of several threads never mix.
        syscall(SYS_write, fd, line, length);
        syscall(SYS_close, fd);
    }
    errno = saved;
}

// Tabs and line ends inside a field would break the line apart.
void CleanField(char* text)
{
    // Works in place up to the terminating NUL, turning each tab, CR and LF into a space; for
    // example "a\tb\nc" becomes "a b c".
    for (; *text != '\0'; ++text)
        if (*text == '\t' || *text == '\n' || *text == '\r')
            *text = ' ';
}

// Writes one tab-separated line of six fields: kind ("net", "name" or "file"), the call's name,
// the address family, the address or path, the port or service, and the verdict ("allowed",
// "refused" or "written").
void Record(const char* kind, const char* call, const char* family, const char* address, const char* port,
            const char* verdict)
{
    // The address may be a caller's const string, such as a path or host name, so it is copied
    // into a buffer that can be changed before it is cleaned; a longer one is cut short to fit.
    char cleanAddress[PATH_MAX + 16];
    snprintf(cleanAddress, sizeof cleanAddress, "%s", address);
    CleanField(cleanAddress);
    char line[PATH_MAX + 256];
    // snprintf returns the length the whole line would have had, which can be larger than the
    // buffer.
    const int n =
        snprintf(line, sizeof line, "%s\t%s\t%s\t%s\t%s\t%s\n", kind, call, family, cleanAddress, port, verdict);
    // The length passed on is never more than what the buffer holds without its NUL: when the line
    // would have been longer than the buffer, only sizeof line - 1 bytes of it are written.
    if (n > 0)
        AppendLine(line, static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1);
}

// ---- Destinations ----------------------------------------------------------------------------

struct Destination {
    // These defaults describe "no address" (a connected socket or a null pointer): family "none",
    // address and port "-", and allowed.
    char family[16] = "none";
    char address[PATH_MAX] = "-";
    char port[16] = "-";
    bool allowed = true;
};

// Classifies a destination. No address (a connected socket) sends where its
// connect went, which was checked then.
Destination Describe(const sockaddr* address, socklen_t length)
{
    Destination d;
    // A null address or a zero length keeps the defaults, so the send is allowed; the destination
    // was checked when the socket connected.
    if (address == nullptr || length == 0)
        return d;
    // Too short to hold even the family field, so the family cannot be read, and the destination
    // is refused.
    if (length < static_cast<socklen_t>(sizeof(sa_family_t))) {
        snprintf(d.family, sizeof d.family, "short");
        d.allowed = false;
        return d;
    }
    switch (address->sa_family) {
    case AF_INET: {
        snprintf(d.family, sizeof d.family, "inet");
        // A truncated sockaddr_in is refused; it is recorded with family "inet" and the default
        // "-" address and port.
        if (length < static_cast<socklen_t>(sizeof(sockaddr_in))) {
            d.allowed = false;
            return d;
        }
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        inet_ntop(AF_INET, &in->sin_addr, d.address, sizeof d.address);
        snprintf(d.port, sizeof d.port, "%u", unsigned(ntohs(in->sin_port)));
        d.allowed = (ntohl(in->sin_addr.s_addr) >> 24) == 127;
        return d;
    }
    case AF_INET6: {
        snprintf(d.family, sizeof d.family, "inet6");
        if (length < static_cast<socklen_t>(sizeof(sockaddr_in6))) {
            d.allowed = false;
            return d;
        }
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        inet_ntop(AF_INET6, &in6->sin6_addr, d.address, sizeof d.address);
        snprintf(d.port, sizeof d.port, "%u", unsigned(ntohs(in6->sin6_port)));
        // Only ::1 passes, or an IPv4-mapped address whose embedded IPv4 part starts with 127;
        // byte 12 of the 16 is that part's first octet.
        const bool loopback = IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
        // ::ffff:127.x.x.x is the IPv4 loopback reached through an IPv6 socket.
        const bool mappedLoopback = IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127;
        d.allowed = loopback || mappedLoopback;
        return d;
    }
    // Local sockets are never refused; the path or name is only recorded.
    case AF_UNIX: {
        snprintf(d.family, sizeof d.family, "unix");
        const auto* un = reinterpret_cast<const sockaddr_un*>(address);
        // pathBytes is what the caller's length leaves after the fields that come before sun_path;
        // it is zero for an unnamed socket.
        const std::size_t pathBytes = length > offsetof(sockaddr_un, sun_path)
                                          ? std::size_t(length) - offsetof(sockaddr_un, sun_path)
                                          : 0;
        // An abstract name starts with a NUL byte and is not NUL-terminated, so it is shown with
        // "@" in place of that byte and its length comes from pathBytes: a name of "\0abcd" with
        // pathBytes 5 is recorded as "@abcd".
        if (pathBytes > 0 && un->sun_path[0] == '\0') // an abstract name
            snprintf(d.address, sizeof d.address, "@%.*s", int(pathBytes - 1), un->sun_path + 1);
        else if (pathBytes > 0)
            snprintf(d.address, sizeof d.address, "%.*s", int(strnlen(un->sun_path, pathBytes)), un->sun_path);
        return d;
    }
    case AF_NETLINK: {
        // Messages to the kernel (interface lists, device events).
        snprintf(d.family, sizeof d.family, "netlink");
        // Netlink is allowed. Its port field holds nl_pid, and only when the whole sockaddr_nl was
        // given; otherwise it stays "-".
        if (length >= static_cast<socklen_t>(sizeof(sockaddr_nl)))
            snprintf(d.port, sizeof d.port, "%u", reinterpret_cast<const sockaddr_nl*>(address)->nl_pid);
        return d;
    }
    case AF_UNSPEC:
        // connect() with AF_UNSPEC only dissolves a datagram socket's peer.
        snprintf(d.family, sizeof d.family, "unspec");
        return d;
    // Any other family is refused and shown by its number, as "af" followed by the value, so an
    // unknown family is still visible in the record.
    default:
        snprintf(d.family, sizeof d.family, "af%d", int(address->sa_family));
        d.allowed = false;
        return d;
    }
}

// Records the destination; false when it is refused.
bool Check(const char* call, const sockaddr* address, socklen_t length)
{
    // Each destination is recorded, whether it is allowed or refused, before the caller acts on
    // the verdict.
    const Destination d = Describe(address, length);
    Record("net", call, d.family, d.address, d.port, d.allowed ? "allowed" : "refused");
    return d.allowed;
}

// ---- Files written -----------------------------------------------------------------------------

bool WriteIntent(int flags)
{
    // A file counts as written when it is opened for writing or for reading and writing, or when
    // O_CREAT or O_TRUNC is given. An O_RDONLY|O_CREAT open therefore counts, because it may
    // create the file.
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
}

bool TakesMode(int flags)
{
    // O_TMPFILE is made of several bits, one of them shared with O_DIRECTORY, so all of its bits
    // must be set; O_DIRECTORY alone does not take a mode.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// The file behind an open descriptor, as an absolute path.
void RecordFile(const char* call, int fd)
{
    if (fd < 0)
        return;
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    // /proc/self/fd/N links to the file the descriptor refers to, given as an absolute path. One
    // byte is kept back because readlink does not write a terminating NUL; when the link cannot be
    // read, nothing is recorded.
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return;
    path[n] = '\0';
    Record("file", call, "-", path, "-", "written");
}

// A path relative to a directory descriptor (or the working directory).
void RecordPathAt(const char* call, int dirfd, const char* name)
{
    if (name == nullptr)
        return;
    char path[PATH_MAX];
    // An absolute name is taken as it is. A relative one is joined to the working directory, or to
    // the directory behind dirfd, without being normalised: "./a" in /w becomes "/w/./a".
    if (name[0] == '/') {
        snprintf(path, sizeof path, "%s", name);
    } else {
        char base[PATH_MAX];
        ssize_t n = -1;
        if (dirfd == AT_FDCWD) {
            if (getcwd(base, sizeof base) != nullptr)
                n = ssize_t(strlen(base));
        } else {
            char link[64];
            snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
            n = readlink(link, base, sizeof base - 1);
        }
        if (n <= 0)
            return;
        base[n] = '\0';
        const int length = snprintf(path, sizeof path, "%s/%s", base, name);
        // The joined path would be too long for the buffer, so it is not recorded.
        if (length < 0 || std::size_t(length) >= sizeof path)
            return; // no such path can exist
    }
    Record("file", call, "-", path, "-", "written");
}

bool WritesStream(const char* mode)
{
    // Any 'w', 'a' or '+' in the mode counts as writing: "r" and "rb" are not recorded, while
    // "r+", "wb" and "a" are.
    return mode != nullptr && (strchr(mode, 'w') != nullptr || strchr(mode, 'a') != nullptr ||
                               strchr(mode, '+') != nullptr);
}

// ---- The next definitions ------------------------------------------------------------------

template <class Fn>
Fn Next(const char* name)
{
    // RTLD_NEXT finds the next definition of the name after this library in the lookup order; the
    // result is null when there is none.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Each wrapper keeps its pointer in a function-local static, which is initialised only once, even
// when several threads call at the same time. When no next definition exists, the wrapper fails
// with -1 and ENOSYS, so the macro only fits functions that return an int-like value.
#define QK715_NEXT(type, name)                                                                                      \
    static const auto real = Next<type>(name);                                                                    \
    if (real == nullptr) {                                                                                        \
        errno = ENOSYS;                                                                                           \
        return -1;                                                                                                \
    }

// Only numeric addresses pass, with the same loopback rules as Describe. A host name that needs a
// lookup, "localhost" included, is refused because inet_pton does not read it.
bool IsLoopbackName(const char* node)
{
    in_addr v4{};
    if (inet_pton(AF_INET, node, &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, node, &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return false;
}

} // namespace

extern "C" {

// The tests assert that this returns 1 before they run anything.
int qk715_send_guard_loaded(void) { return 1; }

// ---- Network ---------------------------------------------------------------------------------

int connect(int fd, const sockaddr* address, socklen_t length)
{
    using Fn = int (*)(int, const sockaddr*, socklen_t);
    QK715_NEXT(Fn, "connect")
    if (!Check("connect", address, length)) {
        errno = EPERM;
        return -1;
    }
    return real(fd, address, length);
}

// A sendto with no address goes to the socket's connected peer, so Describe's defaults allow it.
ssize_t sendto(int fd, const void* buffer, size_t length, int flags, const sockaddr* address, socklen_t addressLength)
{
    using Fn = ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t);
    QK715_NEXT(Fn, "sendto")
    if (!Check("sendto", address, addressLength)) {
        errno = EPERM;
        return -1;
    }
    return real(fd, buffer, length, flags, address, addressLength);
}

ssize_t sendmsg(int fd, const msghdr* message, int flags)
{
    using Fn = ssize_t (*)(int, const msghdr*, int);
    QK715_NEXT(Fn, "sendmsg")
    if (message != nullptr &&
        !Check("sendmsg", static_cast<const sockaddr*>(message->msg_name), message->msg_namelen)) {
        errno = EPERM;
        return -1;
    }
    return real(fd, message, flags);
}

int sendmmsg(int fd, mmsghdr* messages, unsigned int count, int flags)
{
    using Fn = int (*)(int, mmsghdr*, unsigned int, int);
    QK715_NEXT(Fn, "sendmmsg")
    // Every destination is checked (and recorded) before anything is sent.
    bool allowed = true;
    // The loop does not stop at the first refusal, so each destination in the batch is recorded.
    // One refused destination fails the whole call, so no message of the batch is sent.
    for (unsigned int i = 0; messages != nullptr && i < count; ++i) {
        const msghdr& header = messages[i].msg_hdr;
        if (!Check("sendmmsg", static_cast<const sockaddr*>(header.msg_name), header.msg_namelen))
            allowed = false;
    }
    if (!allowed) {
        errno = EPERM;
        return -1;
    }
    return real(fd, messages, count, flags);
}

// getaddrinfo reports failure with its own EAI_ codes rather than errno, which is why it does not
// use QK715_NEXT.
int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    using Fn = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto real = Next<Fn>("getaddrinfo");
    // A null node (a lookup of the local side, such as for bind) is allowed; any other node must
    // be a numeric loopback address.
    const bool allowed = node == nullptr || IsLoopbackName(node);
    Record("name", "getaddrinfo", "-", node != nullptr ? node : "-", service != nullptr ? service : "-",
           allowed ? "allowed" : "refused");
    // A refused name, and a missing real getaddrinfo, both give EAI_FAIL, and the result pointer
    // is left untouched.
    if (!allowed || real == nullptr)
        return EAI_FAIL;
    return real(node, service, hints, result);
}

// ---- Files -------------------------------------------------------------------------------------

// The calls that open a file and take a mode after the flags when they may
// create one; a file opened for writing is recorded.
#define QK715_OPEN_WRAPPER(name, params, args)                                                                      \
    int name params                                                                                                 \
    {                                                                                                               \
        using Fn = decltype(&name);                                                                                 \
        QK715_NEXT(Fn, #name)                                                                                       \
        mode_t mode = 0;                                                                                            \
        if (TakesMode(flags)) {                                                                                     \
            va_list rest;                                                                                           \
            va_start(rest, flags);                                                                                  \
            mode = static_cast<mode_t>(va_arg(rest, unsigned int));                                                 \
            va_end(rest);                                                                                           \
        }                                                                                                           \
        const int fd = real args;                                                                                   \
        if (fd >= 0 && WriteIntent(flags))                                                                          \
            RecordFile(#name, fd);                                                                                  \
        return fd;                                                                                                  \
    }

// The mode is read from the variable arguments only when TakesMode holds, because the caller
// passes one only then; otherwise 0 is passed on, and the call ignores it. A file opened for
// writing is recorded only after the real open has succeeded.
QK715_OPEN_WRAPPER(open, (const char* path, int flags, ...), (path, flags, mode))
QK715_OPEN_WRAPPER(open64, (const char* path, int flags, ...), (path, flags, mode))
QK715_OPEN_WRAPPER(openat, (int dirfd, const char* path, int flags, ...), (dirfd, path, flags, mode))
QK715_OPEN_WRAPPER(openat64, (int dirfd, const char* path, int flags, ...), (dirfd, path, flags, mode))

// The other calls that return a new file descriptor: the file behind it is
// recorded when `writes` holds.
#define QK715_FD_WRAPPER(name, params, args, writes)                                                                \
    int name params                                                                                                 \
    {                                                                                                               \
        using Fn = decltype(&name);                                                                                 \
        QK715_NEXT(Fn, #name)                                                                                       \
        const int fd = real args;                                                                                   \
        if (fd >= 0 && (writes))                                                                                    \
            RecordFile(#name, fd);                                                                                  \
        return fd;                                                                                                  \
    }

// The checked variants a library built with _FORTIFY_SOURCE calls.
int __open_2(const char* path, int flags);
// These are declared here so that the wrapper macro can take their type with decltype(&name).
int __open64_2(const char* path, int flags);
int __openat_2(int dirfd, const char* path, int flags);
int __openat64_2(int dirfd, const char* path, int flags);
QK715_FD_WRAPPER(__open_2, (const char* path, int flags), (path, flags), WriteIntent(flags))
QK715_FD_WRAPPER(__open64_2, (const char* path, int flags), (path, flags), WriteIntent(flags))
QK715_FD_WRAPPER(__openat_2, (int dirfd, const char* path, int flags), (dirfd, path, flags), WriteIntent(flags))
QK715_FD_WRAPPER(__openat64_2, (int dirfd, const char* path, int flags), (dirfd, path, flags), WriteIntent(flags))

QK715_FD_WRAPPER(creat, (const char* path, mode_t mode), (path, mode), true)
QK715_FD_WRAPPER(creat64, (const char* path, mode_t mode), (path, mode), true)
QK715_FD_WRAPPER(mkstemp, (char* name), (name), true)
QK715_FD_WRAPPER(mkstemp64, (char* name), (name), true)
QK715_FD_WRAPPER(mkostemp, (char* name, int flags), (name, flags), true)
QK715_FD_WRAPPER(mkostemp64, (char* name, int flags), (name, flags), true)
QK715_FD_WRAPPER(mkstemps, (char* name, int suffix), (name, suffix), true)
QK715_FD_WRAPPER(mkstemps64, (char* name, int suffix), (name, suffix), true)
QK715_FD_WRAPPER(mkostemps, (char* name, int suffix, int flags), (name, suffix, flags), true)
QK715_FD_WRAPPER(mkostemps64, (char* name, int suffix, int flags), (name, suffix, flags), true)

#define QK715_FOPEN_WRAPPER(name)                                                                                   \
    FILE* name(const char* path, const char* mode)                                                                  \
    {                                                                                                               \
        using Fn = FILE* (*)(const char*, const char*);                                                             \
        static const auto real = Next<Fn>(#name);                                                                   \
        if (real == nullptr) {                                                                                      \
            errno = ENOSYS;                                                                                         \
            return nullptr;                                                                                         \
        }                                                                                                           \
        FILE* file = real(path, mode);                                                                              \
        if (file != nullptr && WritesStream(mode))                                                                  \
            RecordFile(#name, fileno(file));                                                                        \
        return file;                                                                                                \
    }

QK715_FOPEN_WRAPPER(fopen)
QK715_FOPEN_WRAPPER(fopen64)

int rename(const char* from, const char* to) noexcept
{
    using Fn = int (*)(const char*, const char*);
    // The noexcept on rename and its two relatives matches the way the C library declares them in
    // C++.
    QK715_NEXT(Fn, "rename")
    const int result = real(from, to);
    // Only the new name is recorded, and only after a rename has succeeded. A file written under
    // one name and renamed into place is then also recorded under the name it ends with.
    if (result == 0)
        RecordPathAt("rename", AT_FDCWD, to);
    return result;
}

// Same as rename, with the new name taken relative to toDir.
int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept
{
    using Fn = int (*)(int, const char*, int, const char*);
    QK715_NEXT(Fn, "renameat")
    const int result = real(fromDir, from, toDir, to);
    if (result == 0)
        RecordPathAt("renameat", toDir, to);
    return result;
}

// Same as renameat, with the flags passed on unchanged; only `to` is recorded, whatever the flags
// are.
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept
{
    using Fn = int (*)(int, const char*, int, const char*, unsigned int);
    QK715_NEXT(Fn, "renameat2")
    const int result = real(fromDir, from, toDir, to, flags);
    if (result == 0)
        RecordPathAt("renameat2", toDir, to);
    return result;
}

} // extern "C"
