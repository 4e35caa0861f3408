#include "platform/web_process_memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "platform/log.h"

namespace vardeko_platform {
namespace {

// Ended when the footprint passes the limit itself.
constexpr double kKillThreshold = 1.0;
// Caches are let go from 1 GiB on, and harder from 1.5 GiB: where WebKit
// starts on its own (a third and a half of 3 GiB), so a large web client is
// not pressed more than it would be without a limit.
constexpr double kConservativeThreshold = 0.5;
constexpr double kStrictThreshold = 0.75;

// What the kernel shows as the name of WebKit's web process (cut to 15 bytes).
constexpr std::string_view kWebProcessName = "WebKitWebProces";
// A web process maps the extension while it starts; one that still has not
// after this long never will.
constexpr auto kClassifyWithin = std::chrono::seconds(10);
// WebKit's other processes (network, GPU): like the web processes, they start
// no process of their own, so the walk does not read their many threads'
// children.
constexpr std::string_view kWebKitProcessPrefix = "WebKit";

// How far the walk below this process goes and how much it reads in a round.
// Under WebKit's sandbox a web process runs three levels down (bwrap, bwrap,
// the web process); a level more is room to spare. Every child of this
// process is one that it started (a network process, a web process, or a
// sandbox's bwrap, which holds a web process or a D-Bus proxy), and each is
// looked at with what runs below it on a budget of its own: a sandbox's
// branch costs two processes (the inner bwrap and what it runs) and up to
// five lists of children (one for each bwrap, one for each of the proxy's
// three threads). So a round grows with the accounts, never cuts off the
// newest of them, and a tree that a process below us grows without end
// costs a bounded part of it, and takes nothing from the other branches:
// what is past a branch's budget is not looked at in that round.
constexpr int kMaxDepth = 4;
constexpr std::size_t kBranchProcesses = 16;  // processes looked at below a child
constexpr std::size_t kBranchThreads = 32;    // threads below a child whose children are read
// The lists of children of a thread below ours: more than a branch's budget
// of processes. Our own threads' lists are read whole: they name only what
// this process started.
constexpr std::size_t kChildrenListBytes = 4096;

std::atomic<unsigned> g_limit_mib{kWebProcessMemoryLimitMiB};

// Whether an open failed for want of a descriptor, this process's (EMFILE) or
// the system's (ENFILE): what was to be opened may well be there.
bool out_of_files(int error) { return error == EMFILE || error == ENFILE; }

// The whole of a small /proc file, up to `limit` bytes; none when it cannot be
// read. When it cannot be opened for want of a descriptor, the error goes
// into `shortage`, if given.
std::optional<std::string> read_proc(const std::string& path, std::size_t limit = 4096,
                                     int* shortage = nullptr) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (shortage && out_of_files(errno)) *shortage = errno;
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  while (text.size() < limit) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// The numbers of a text of space-separated decimals, in order.
template <typename F>
void each_number(std::string_view text, F&& f) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    while (p < end && (*p < '0' || *p > '9')) ++p;
    std::uint64_t value = 0;
    auto [next, ec] = std::from_chars(p, end, value);
    if (ec != std::errc() || next == p) break;
    if (!f(value)) return;
    p = next;
  }
}

bool maps_file(int pid, std::string_view marker) {
  // The map of a web process is some hundreds of KiB; read at most 4 MiB.
  auto maps = read_proc("/proc/" + std::to_string(pid) + "/maps", std::size_t{4} << 20);
  if (!maps) return false;
  std::string_view text = *maps;
  for (std::size_t at = text.find(marker); at != std::string_view::npos;
       at = text.find(marker, at + 1)) {
    const std::size_t after = at + marker.size();
    if (after == text.size() || text[after] == '\n') return true;
  }
  return false;
}

// The system calls themselves: glibc 2.36's <sys/pidfd.h> declares its
// wrappers without C linkage, so C++ cannot call them.
int pidfd_open(int pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfd_kill(int pidfd) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0));
}

// Whether the process of a pidfd has ended (a zombie has). An error counts as
// ended: such a process is not to be signalled.
bool has_ended(int pidfd) {
  pollfd p{pidfd, POLLIN, 0};
  return ::poll(&p, 1, 0) != 0;
}

// The numbers in a thread's list of children (its first `limit` bytes),
// added to `out`.
void read_children(const std::string& path, std::size_t limit, std::vector<int>& out,
                   int& shortage) {
  auto children = read_proc(path, limit, &shortage);
  if (!children) return;
  // Each number ends with a space: one that a long list cut is left out.
  children->resize(children->rfind(' ') + 1);
  each_number(*children, [&](std::uint64_t pid) {
    if (pid != 0 && pid <= 0x3fffffff) out.push_back(static_cast<int>(pid));
    return true;
  });
}

// The children of process `pid` (`self` for this one) with `threads`
// threads: a child is listed under the thread that started it. At most
// `budget` threads are read, and what is read is taken from it. Short of
// descriptors, it stops with the error in `shortage`.
std::vector<int> children_of(int pid, bool self, long threads, std::size_t& budget, int& shortage) {
  std::vector<int> out;
  const std::string task =
      self ? std::string("/proc/self/task") : "/proc/" + std::to_string(pid) + "/task";
  const std::size_t limit = self ? SIZE_MAX : kChildrenListBytes;
  if (threads == 1) {
    // A process of one thread (as the sandbox's are): no listing of its
    // threads. A thread it starts after its stat was read, and that thread's
    // children, are looked at in the next round.
    if (budget == 0) return out;
    --budget;
    read_children(task + "/" + std::to_string(pid) + "/children", limit, out, shortage);
    return out;
  }
  DIR* tasks = ::opendir(task.c_str());
  if (!tasks) {
    if (out_of_files(errno)) shortage = errno;
    return out;
  }
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    if (budget == 0 || shortage != 0) break;
    --budget;
    read_children(task + "/" + entry->d_name + "/children", limit, out, shortage);
  }
  ::closedir(tasks);
  return out;
}

gboolean on_tick(gpointer data) {
  static_cast<WebProcessMemoryWatch*>(data)->check();
  return G_SOURCE_CONTINUE;
}

}  // namespace

WebKitMemoryPressureSettings* web_process_memory_settings() {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, g_limit_mib.load());
  // The strict one first: each must stay above the conservative one.
  webkit_memory_pressure_settings_set_strict_threshold(settings, kStrictThreshold);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, kConservativeThreshold);
  webkit_memory_pressure_settings_set_kill_threshold(settings, kKillThreshold);
  return settings;
}

unsigned web_process_memory_limit_mib() { return g_limit_mib.load(); }

void set_web_process_memory_limit_for_testing(unsigned mib) {
  g_limit_mib.store(mib == 0 ? kWebProcessMemoryLimitMiB : mib);
}

std::vector<int> descendant_web_processes() {
  WebProcessMemoryWatch::SeenMap before, now;
  int shortage = 0;
  auto found = WebProcessMemoryWatch::walk(before, now, std::chrono::steady_clock::now(), shortage);
  for (auto& [pid, entry] : now) ::close(entry.pidfd);
  return found;
}

std::optional<std::uint64_t> held_memory_bytes(std::string_view status) {
  // Lines of "Field:\t  1234 kB". The kernel counts the three apart, so
  // none of them is within another.
  constexpr std::string_view kFields[] = {"RssAnon:", "RssShmem:", "VmSwap:"};
  std::uint64_t total = 0;
  for (std::string_view field : kFields) {
    std::size_t at = status.find(field);
    while (at != std::string_view::npos && at != 0 && status[at - 1] != '\n')
      at = status.find(field, at + 1);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = status.substr(at + field.size());
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    std::uint64_t kib = 0;
    auto [next, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), kib);
    if (ec != std::errc() || !std::string_view(next, rest.data() + rest.size()).starts_with(" kB"))
      return std::nullopt;
    if (kib > (std::uint64_t{1} << 44)) return std::nullopt;  // beyond any machine: not a count
    total += kib << 10;
  }
  return total;
}

std::optional<std::uint64_t> process_held_memory_bytes(int pid) {
  auto status = read_proc("/proc/" + std::to_string(pid) + "/status");
  if (!status) return std::nullopt;
  return held_memory_bytes(*status);
}

std::optional<ProcessStat> parse_process_stat(std::string_view stat) {
  // "pid (name) state ppid …": the name may hold spaces and parentheses of
  // its own, and ends at the last ')'.
  const std::size_t open = stat.find('(');
  const std::size_t close = stat.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return std::nullopt;
  std::string_view rest = stat.substr(close + 1);
  // " S 1234 …"
  if (rest.size() < 4 || rest[0] != ' ' || rest[2] != ' ') return std::nullopt;
  rest.remove_prefix(3);
  int parent = 0;
  auto [next, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
  if (ec != std::errc() || next == rest.data() || parent < 0) return std::nullopt;
  ProcessStat out{parent, std::string(stat.substr(open + 1, close - open - 1))};
  // The number of threads is the 20th field; the parent was the 4th. Each
  // field is one word (some of them negative numbers).
  std::string_view after(next, static_cast<std::size_t>(rest.data() + rest.size() - next));
  for (int field = 5; field <= 20; ++field) {
    if (after.empty() || after[0] != ' ') return out;
    after.remove_prefix(1);
    const std::size_t end = std::min(after.find_first_of(" \n"), after.size());
    if (field == 20) {
      long threads = 0;
      auto [at, error] = std::from_chars(after.data(), after.data() + end, threads);
      if (error == std::errc() && at == after.data() + end && threads > 0) out.threads = threads;
      return out;
    }
    after.remove_prefix(end);
  }
  return out;
}

WebProcessMemoryWatch::WebProcessMemoryWatch(std::string marker) : marker_(std::move(marker)) {}

WebProcessMemoryWatch::~WebProcessMemoryWatch() {
  if (source_ != 0) g_source_remove(source_);
  for (auto& [pid, entry] : seen_) ::close(entry.pidfd);
}

void WebProcessMemoryWatch::start() {
  if (source_ == 0) source_ = g_timeout_add_seconds(1, on_tick, this);
}

// Depth first from this process, over the lists of children that each
// thread of a process has. A number in a list may have been freed and taken
// by another process by the time it is looked at, so each process named is
// held by a pidfd and checked before it is kept:
// - a web process held since the round before: it must not have ended after
//   the list was read, so the number was still its own when the list named
//   it;
// - any other: its stat is read after the pidfd is opened, its parent must be
//   the process whose list named it, and it must not have ended after the
//   stat was read, so that the stat was its own.
// And the parent, itself held and checked so, must not have ended after its
// child was looked at, so that its number was still its own. Each process
// kept is so a descendant at the moment it was looked at. A web process ends
// its branch; so does any other of WebKit's. What is below each child of this
// process is read on that child's budget (kBranchProcesses, kBranchThreads).
// Only the web processes stay held after the walk: any other is let go once
// what is below it has been looked at, so what is open at once is the web
// processes and the few of one path down (kMaxDepth), however many processes
// there are. Short of descriptors (`shortage`: the error), the walk stops
// there: what it has not looked at stays in `before`.
std::vector<int> WebProcessMemoryWatch::walk(SeenMap& before, SeenMap& now,
                                             std::chrono::steady_clock::time_point when,
                                             int& shortage) {
  struct Budget {
    std::size_t processes = kBranchProcesses;
    std::size_t threads = kBranchThreads;
  };
  // A process on the path down to the one in hand: this process, or one
  // below it held by its pidfd until all below it has been looked at.
  struct Parent {
    int pid;
    int pidfd;  // -1: this process
    int depth;
    std::size_t branch;         // its budget in `budgets`; none for this process
    std::vector<int> children;  // as its threads listed them
    std::size_t next = 0;       // the first of them still to look at
  };
  shortage = 0;
  std::vector<int> found;
  std::vector<Budget> budgets;
  std::unordered_set<int> met;
  std::vector<Parent> path;
  {
    // This process's own threads and children are what it started: all are
    // looked at.
    std::size_t all = SIZE_MAX;
    const int self = static_cast<int>(::getpid());
    path.push_back({self, -1, 0, 0, children_of(self, true, 0, all, shortage)});
  }
  while (!path.empty() && shortage == 0) {
    Parent& parent = path.back();
    if (parent.next == parent.children.size()) {
      if (parent.pidfd >= 0) ::close(parent.pidfd);
      path.pop_back();
      continue;
    }
    const int pid = parent.children[parent.next++];
    const bool self = parent.pidfd < 0;
    if (!met.insert(pid).second) continue;
    if (!self) {
      Budget& budget = budgets[parent.branch];
      if (budget.processes == 0) {
        parent.next = parent.children.size();
        continue;
      }
      --budget.processes;
    }
    Seen entry;
    bool held = false;  // since the round before
    if (auto it = before.find(pid); it != before.end()) {
      entry = it->second;
      before.erase(it);
      held = true;
      // The process seen before under this number has ended: the number may
      // be another's now, looked at afresh.
      if (has_ended(entry.pidfd)) {
        ::close(entry.pidfd);
        entry = Seen{};
        held = false;
      }
    }
    // Short of descriptors: a held web process is not taken for gone.
    auto let_go = [&] {
      if (held) {
        before.emplace(pid, entry);
      } else if (entry.pidfd >= 0) {
        ::close(entry.pidfd);
      }
    };
    bool web = false;
    std::optional<ProcessStat> stat;
    if (held) {
      // Alive since the round before and after the list was read, so the
      // list named it: only its name is read (the cheaper file), in case it
      // has become another program.
      auto name = read_proc("/proc/" + std::to_string(pid) + "/comm", 64, &shortage);
      web = name && name->starts_with(kWebProcessName);
    }
    if (!web && shortage == 0) {
      if (!held) {
        entry.pidfd = pidfd_open(pid);
        if (entry.pidfd < 0) {
          if (out_of_files(errno)) shortage = errno;
          continue;
        }
        // Should it be a web process, it is one from now: a sandbox's starts
        // as bwrap, and maps the extension only once it has become one.
        entry.first = when;
      }
      auto text = read_proc("/proc/" + std::to_string(pid) + "/stat", 1024, &shortage);
      stat = text ? parse_process_stat(*text) : std::nullopt;
      if (shortage == 0 && (!stat || stat->parent != parent.pid || has_ended(entry.pidfd))) {
        ::close(entry.pidfd);
        continue;
      }
      if (stat) web = stat->name.starts_with(kWebProcessName);
    }
    if (shortage != 0) {
      let_go();
      break;
    }
    // Its parent's child only if the parent still lives; else no more of
    // its list is looked at.
    if (!self && has_ended(parent.pidfd)) {
      parent.next = parent.children.size();
      if (web) {
        now.emplace(pid, entry);
      } else {
        ::close(entry.pidfd);
      }
      continue;
    }
    if (web) {
      now.emplace(pid, entry);
      found.push_back(pid);
      continue;
    }
    if (stat->name.starts_with(kWebKitProcessPrefix) || parent.depth + 1 >= kMaxDepth) {
      ::close(entry.pidfd);
      continue;
    }
    std::size_t branch = parent.branch;
    if (self) {
      branch = budgets.size();
      budgets.emplace_back();
    }
    const int depth = parent.depth + 1;
    auto children = children_of(pid, false, stat->threads, budgets[branch].threads, shortage);
    path.push_back({pid, entry.pidfd, depth, branch, std::move(children)});
  }
  for (const Parent& parent : path) {
    if (parent.pidfd >= 0) ::close(parent.pidfd);
  }
  return found;
}

std::vector<int> WebProcessMemoryWatch::check() {
  std::vector<int> ended;
  const auto now = std::chrono::steady_clock::now();
  const std::uint64_t limit = std::uint64_t{g_limit_mib.load()} << 20;
  SeenMap seen;
  int shortage = 0;
  const std::vector<int> found = walk(seen_, seen, now, shortage);
  if (shortage != 0) {
    // Some other part of the process has taken every descriptor (or the
    // system has none left): the round is cut short and tried again in the
    // next. Said once: it would otherwise fill the log each second.
    if (!told_shortage_) {
      told_shortage_ = true;
      log(LogLevel::Warn, "memory watch out of file descriptors",
          {{"error", std::strerror(shortage)}});
    }
    // What the round did not get to has not gone.
    seen.merge(seen_);
  }
  // Processes that the walk did not meet (gone, or past its bounds) are let
  // go, with their pidfds.
  for (auto& [pid, entry] : seen_) ::close(entry.pidfd);
  seen_ = std::move(seen);
  for (int pid : found) {
    Seen& entry = seen_.at(pid);
    if (!entry.watched && now - entry.first < kClassifyWithin) {
      entry.watched = maps_file(pid, marker_);
    }
    if (!entry.watched) continue;
    auto held = process_held_memory_bytes(pid);
    if (!held || *held <= limit) continue;
    // Read under the number: only while the process lives was it its own.
    if (has_ended(entry.pidfd)) continue;
    // SIGKILL: a page past its limit gets no chance to allocate more.
    if (pidfd_kill(entry.pidfd) == 0) {
      ended.push_back(pid);
      log(LogLevel::Warn, "web process ended past its memory limit",
          {{"pid", std::to_string(pid)},
           {"held_mib", std::to_string(*held >> 20)},
           {"limit_mib", std::to_string(limit >> 20)}});
    }
  }
  return ended;
}

}  // namespace vardeko_platform
