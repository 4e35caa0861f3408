#pragma once
// How many files the host may hold open at once. The usual soft limit of
// 1,024 is kept low for old programs that watch descriptors with select();
// the host is not one, and with many accounts it and the engine hold more
// than that (each account's processes talk to it over sockets and pipes, and
// the memory watch holds each web process by a descriptor). Like browsers,
// it raises its soft limit to the hard one at start; its children inherit it.
#include <sys/resource.h>

#include <string_view>

namespace vardeko_platform {

// The soft limit to set: the hard limit of `current`, no more than the kernel
// lets a process hold (`nr_open`: the text of /proc/sys/fs/nr_open; setrlimit
// refuses more, and an unlimited hard limit needs a number), never less than
// the soft limit of `current`. An unlimited hard limit with no number in
// `nr_open` leaves the soft limit as it is.
rlim_t raised_open_file_limit(const rlimit& current, std::string_view nr_open);

// Raises this process's soft limit of open files so. At start, before any
// thread or child process: they inherit it.
void raise_open_file_limit();

}  // namespace vardeko_platform
