// The send guard: a shared library the guard tests link, whose connect,
// sendto, sendmsg and sendmmsg stand in front of the C library's for the
// whole process (Qt's sockets included). Every destination is written to the
// file named by QK715_GUARD_RECORD, one line each; a destination off this
// machine (IPv4 outside 127.0.0.0/8, IPv6 other than ::1 or a mapped
// 127.x.x.x) is refused with EPERM and never reaches the system. Name
// look-ups (getaddrinfo) other than of a loopback address are refused the
// same way, so no resolver query can leave either.
//
// The library also notes every file the process opens, creates or renames
// for writing (open, openat, creat, fopen, mkstemp and their variants,
// rename, renameat, renameat2), so a test can read what was written.
//
// A record line holds six fields separated by tabs:
//   kind  call  family  address  port  verdict
//   net   connect|sendto|sendmsg|sendmmsg  inet|inet6|unix|netlink|unspec|none|af<N>
//         address text  port  allowed|refused
//   name  getaddrinfo  -  the name  the service  allowed|refused
//   file  open|fopen|rename|mkstemp...  -  absolute path  -  written
// Without the variable nothing is recorded; refusing does not depend on it.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The environment variable that names the record file.
#define QK715_GUARD_RECORD_VARIABLE "QK715_GUARD_RECORD"

// 1 once the library is part of the process (a test calls it, which also
// keeps the linker from dropping the library).
int qk715_send_guard_loaded(void);

#ifdef __cplusplus
}
#endif
