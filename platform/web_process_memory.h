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
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vardeko_platform {

// Far above what a messenger's web client needs, well below what brings a
// desktop down. The host's watch (below) compares it with the memory the
// process holds itself: anonymous, shared and swapped-out memory, not its
// mapped libraries and fonts, which a large but healthy client would
// otherwise be charged for. WebKit's own check measures from the process's
// memory map its own way.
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

// The processes below this one that run WebKit's web process: its children,
// and under WebKit's sandbox its children's children (bwrap starts the web
// process two levels down). Found as WebProcessMemoryWatch finds them.
std::vector<int> descendant_web_processes();

// The memory a process holds itself, from the text of its /proc/<pid>/status:
// its anonymous memory and its shared memory (shmem, memfd) in RAM, and its
// anonymous memory swapped out (RssAnon + RssShmem + VmSwap), in bytes. Its
// program, shared libraries, fonts and other mapped files are left out:
// their pages are shared with other processes and the kernel drops and reads
// them again as it needs. None when a field is missing (a process that has
// ended has none).
std::optional<std::uint64_t> held_memory_bytes(std::string_view status);
// The same for a live process; none when it is gone.
std::optional<std::uint64_t> process_held_memory_bytes(int pid);

// The fields of /proc/<pid>/stat that tell one of our web processes, and
// where to look for its children.
struct ProcessStat {
  int parent = 0;
  std::string name;
  long threads = 0;  // 0: not told
};
std::optional<ProcessStat> parse_process_stat(std::string_view stat);

// Reads the memory that each web process of the accounts holds itself (see
// held_memory_bytes) from /proc once a second (a few small reads, unlike
// WebKit's own measurement) and kills one that has passed the limit: WebKit
// then reports it crashed to its web views, as when its own check ends it,
// and a page is stopped within about a second of passing the limit whatever
// the rate it allocates at. The web processes are looked for among this
// process's descendants, not its children alone: under WebKit's sandbox
// (WEBKIT_FORCE_SANDBOX=1, or a sandboxed package) bubblewrap runs each one
// as vardeko → bwrap → bwrap → WebKitWebProcess, beside a second bwrap pair
// that holds its D-Bus proxy. The walk goes at most four levels down. Every
// child of this process is one that it started (a network process, a web
// process, a sandbox's bwrap), and what runs below each is looked at on a
// budget of its own: at most 16 processes and the lists of children of 32
// threads in a round. A round so grows with the accounts and finds every
// account's web process however many there are, and a process tree that
// grows without end below one child costs a bounded part of the round and
// hides no other account's web process from it. The accounts' processes are
// told from others (the front end's) by a file that they map: the host's web
// process extension, which only the accounts' web contexts load (the sandbox
// binds it at the same path). Each process met is held by a pidfd, checked
// after it is opened to be still alive and below us; a web process is held
// from the round that first sees it on and signalled only through it, so a
// number that the process has left and another has taken is never
// signalled. Any other process is held only while what runs below it is
// looked at: what the watch holds open is one descriptor for each web
// process and a few more during a round, however many processes run below
// this one, so that it never takes the files that the rest of the process
// needs. A round that finds no descriptor free stops where it is, keeps what
// it holds, and says so in the log the first time. Main thread.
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
  // A web process below this one that a round met.
  struct Seen {
    int pidfd = -1;        // the process itself, whatever its number names later
    bool watched = false;  // it maps the marker
    std::chrono::steady_clock::time_point first;  // looked at first as a web process
  };
  using SeenMap = std::unordered_map<int, Seen>;
  // One walk over the processes below this one: each web process met is put
  // in `now`, held by its pidfd from `before` (taken out of it) or by a new
  // one. Returns the web processes, in the order met. `shortage`: 0, or the
  // error (EMFILE, ENFILE) that stopped the walk for want of a descriptor.
  static std::vector<int> walk(SeenMap& before, SeenMap& now,
                               std::chrono::steady_clock::time_point when, int& shortage);
  friend std::vector<int> descendant_web_processes();

  std::string marker_;
  SeenMap seen_;
  unsigned source_ = 0;
  bool told_shortage_ = false;  // the log has been told of a want of descriptors
};

}  // namespace vardeko_platform
