#pragma once
// The memory ceiling of each account's web process. A page that allocates
// without end would otherwise take the whole machine with it: past the limit
// its process is ended, the web view reports that it ended, and the account
// shows as crashed until it is reloaded; the other accounts, each in a
// process of its own, go on.
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vardeko_platform {

// Far above what a messenger's web client needs, well below what brings a
// desktop down.
inline constexpr unsigned kWebProcessMemoryLimitMiB = 2048;

// New settings for a web context (the caller frees them): the limit, and the
// process ended past it. WebKit measures every 30 seconds, its default: each
// measurement reads the process's whole memory map (some 15 ms of CPU here),
// which a shorter interval would spend again and again in every idle account;
// a page can run past the limit by what it allocates between two of them.
// WebProcessMemoryWatch closes that gap.
WebKitMemoryPressureSettings* web_process_memory_settings();

// The limit in force, in MiB.
unsigned web_process_memory_limit_mib();

// Tests only: the limit of the web contexts made from now on and of the
// watch; 0 restores kWebProcessMemoryLimitMiB.
void set_web_process_memory_limit_for_testing(unsigned mib);

// This process's children that run WebKit's web process.
std::vector<int> child_web_processes();
// A process's resident size, from /proc/<pid>/statm; none when it is gone.
std::optional<std::uint64_t> resident_bytes(int pid);

// Reads the resident size of each web process of the accounts from /proc
// once a second (a few small reads, unlike WebKit's own measurement) and
// kills one that has passed the limit: WebKit then reports it crashed to its
// web views, as when its own check ends it, and a page is stopped within
// about a second of passing the limit whatever the rate it allocates at.
// The accounts' processes are told from others (the front end's) by a file
// that they map: the host's web process extension, which only the accounts'
// web contexts load. Main thread.
class WebProcessMemoryWatch {
 public:
  // `marker`: the end of the mapped file's path, e.g. "/libname.so".
  explicit WebProcessMemoryWatch(std::string marker);
  ~WebProcessMemoryWatch();
  WebProcessMemoryWatch(const WebProcessMemoryWatch&) = delete;
  WebProcessMemoryWatch& operator=(const WebProcessMemoryWatch&) = delete;

  // Reads once a second from now on.
  void start();
  // One round over the processes: what each second costs. Returns the
  // processes it ended.
  std::vector<int> check();

 private:
  struct Seen {
    bool watched = false;
    std::chrono::steady_clock::time_point first;
  };
  std::string marker_;
  std::unordered_map<int, Seen> seen_;
  unsigned source_ = 0;
};

}  // namespace vardeko_platform
