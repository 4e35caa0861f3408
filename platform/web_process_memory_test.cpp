#include "platform/web_process_memory.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/log.h"

namespace vardeko_platform {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A web process's status as the kernel writes it (cut), with a large mapped
// font and library share (RssFile) that is not its own.
constexpr std::string_view kStatus =
    "Name:\tWebKitWebProces\n"
    "State:\tS (sleeping)\n"
    "VmRSS:\t  903124 kB\n"
    "RssAnon:\t  1000 kB\n"
    "RssFile:\t  900000 kB\n"
    "RssShmem:\t    24 kB\n"
    "VmData:\t 1200000 kB\n"
    "VmSwap:\t     100 kB\n"
    "Threads:\t25\n";

TEST(HeldMemory, CountsAnonymousSharedAndSwappedMemoryButNotMappedFiles) {
  const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
      {std::string(kStatus), (1000 + 24 + 100) * 1024},
      // A process that has ended shows no memory fields.
      {"Name:\tWebKitWebProces\nState:\tZ (zombie)\nThreads:\t1\n", std::nullopt},
      {"RssAnon:\t1 kB\nRssShmem:\t2 kB\n", std::nullopt},  // no swap line
      // Only a field at the start of its line counts, whatever a name says.
      {"Name:\tRssAnon: 99999999 kB\nRssAnon:\t1 kB\nRssShmem:\t0 kB\nVmSwap:\t0 kB\n", 1024},
      {"RssAnon:\t1 MB\nRssShmem:\t0 kB\nVmSwap:\t0 kB\n", std::nullopt},
      {"RssAnon:\t-1 kB\nRssShmem:\t0 kB\nVmSwap:\t0 kB\n", std::nullopt},
      {"RssAnon:\t99999999999999999999999 kB\nRssShmem:\t0 kB\nVmSwap:\t0 kB\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [status, bytes] : cases) EXPECT_EQ(held_memory_bytes(status), bytes) << status;
}

TEST(ProcessStat, ReadsTheParentAfterANameThatMayHoldParentheses) {
  struct Expected {
    int parent;
    std::string name;
    long threads = 0;
  };
  const std::pair<std::string_view, std::optional<Expected>> cases[] = {
      {"4242 (WebKitWebProces) S 17 4242 17 0 -1 4194560 8123 0 0 0", {{17, "WebKitWebProces"}}},
      // Whole, as the kernel writes it: the number of threads is the 20th field.
      {"4242 (WebKitWebProces) S 17 4242 17 0 -1 4194560 8123 0 0 0 12 3 0 0 20 0 25 0 "
       "6312 3462787072 25436 18446744073709551615 1 1 0 0 0 0 0 4096 0 0 0 0 17 2 0 0 0 0 0\n",
       {{17, "WebKitWebProces", 25}}},
      // Negative fields (priority, nice) before it.
      {"9 (bwrap) S 8 9 8 0 -1 4194560 1 0 0 0 0 0 0 0 -2 -20 1 0 6312", {{8, "bwrap", 1}}},
      {"9 (bwrap) S 8 9 8 0 -1 4194560 1 0 0 0 0 0 0 0 20 0 x 0 6312", {{8, "bwrap", 0}}},
      {"7 (a) S 9 (b) R 3 7 7 0", {{3, "a) S 9 (b"}}},
      {"7 (a b) Z 1 0", {{1, "a b"}}},
      {"7 (a", std::nullopt},
      {"7 (a) S", std::nullopt},
      {"7 (a) S x", std::nullopt},
      {"7 a) S 1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [stat, expected] : cases) {
    auto parsed = parse_process_stat(stat);
    ASSERT_EQ(parsed.has_value(), expected.has_value()) << stat;
    if (!parsed) continue;
    EXPECT_EQ(parsed->parent, expected->parent) << stat;
    EXPECT_EQ(parsed->name, expected->name) << stat;
    EXPECT_EQ(parsed->threads, expected->threads) << stat;
  }
}

std::uint64_t held_now() { return process_held_memory_bytes(::getpid()).value_or(0); }

std::uint64_t resident_now() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Reads every page of a mapping.
void touch(const void* at, std::size_t size) {
  const volatile char* bytes = static_cast<const volatile char*>(at);
  char sum = 0;
  for (std::size_t i = 0; i < size; i += 4096) sum = static_cast<char>(sum + bytes[i]);
  (void)sum;
}

// This process maps 64 MiB three ways: a file read (the way fonts and
// libraries are) raises its resident size but not the memory it holds;
// anonymous memory and shared memory raise both.
TEST(HeldMemory, AMappedFileDoesNotCountWhileAnonymousAndSharedMemoryDo) {
  constexpr std::size_t kSize = 64 * kMiB;
  char path[] = "/tmp/vardeko-mapped-XXXXXX";
  const int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  ::unlink(path);
  struct statfs fs {};
  ASSERT_EQ(::fstatfs(file, &fs), 0);
  if (fs.f_type == TMPFS_MAGIC) {
    ::close(file);
    GTEST_SKIP() << "/tmp is in memory: its files are shared memory";
  }
  ASSERT_EQ(::ftruncate(file, kSize), 0);  // sparse: read as zeros, nothing written

  std::uint64_t held = held_now(), resident = resident_now();
  void* mapped = ::mmap(nullptr, kSize, PROT_READ, MAP_SHARED, file, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  touch(mapped, kSize);
  EXPECT_GT(resident_now(), resident + kSize / 2) << "the file's pages were not read in";
  EXPECT_LT(held_now(), held + kSize / 4);
  ::munmap(mapped, kSize);
  ::close(file);

  held = held_now();
  void* anonymous =
      ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(anonymous, MAP_FAILED);
  std::memset(anonymous, 1, kSize);
  EXPECT_GT(held_now(), held + kSize / 2);
  ::munmap(anonymous, kSize);

  held = held_now();
  const int memory = ::memfd_create("vardeko-shared", MFD_CLOEXEC);
  ASSERT_GE(memory, 0);
  ASSERT_EQ(::ftruncate(memory, kSize), 0);
  void* shared = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
  ASSERT_NE(shared, MAP_FAILED);
  std::memset(shared, 1, kSize);
  EXPECT_GT(held_now(), held + kSize / 2);
  ::munmap(shared, kSize);
  ::close(memory);
}

// Whether this process can still open a file: a pipe, opened and closed.
bool pipe_opens() {
  int ends[2];
  if (::pipe(ends) != 0) return false;
  ::close(ends[0]);
  ::close(ends[1]);
  return true;
}

// Both pipes or, closing what it opened, neither.
bool two_pipes(int (&first)[2], int (&second)[2]) {
  if (::pipe(first) != 0) return false;
  if (::pipe(second) == 0) return true;
  ::close(first[0]);
  ::close(first[1]);
  return false;
}

// A process started for a test, and the one in it that the watch is to find.
struct StandIn {
  pid_t top = -1;  // our child
  pid_t pid = -1;  // the web process
};
// The parent's side of a stand-in started by fork() as `top`: the pid that it
// writes to `ready` once it is in place. A stand-in that never says so is
// ended, and none is returned.
StandIn await_stand_in(pid_t top, int (&ready)[2]) {
  ::close(ready[1]);
  StandIn out;
  if (top > 0 && ::read(ready[0], &out.pid, sizeof out.pid) == sizeof out.pid) out.top = top;
  ::close(ready[0]);
  if (out.top < 0 && top > 0) {
    ::kill(top, SIGKILL);
    ::waitpid(top, nullptr, 0);
  }
  return out;
}

// A process under the web process's name (or `name`) that maps the watch's
// marker (the C library), holds `extra` bytes more than at its start, and
// waits: this process's child at depth 1, else `depth` - 1 levels below it
// under processes named as the sandbox's (bwrap), each of which ends when its
// child does, with the child's status.
StandIn web_process_stand_in(std::size_t extra, int depth = 1,
                             const char* name = "WebKitWebProcess") {
  int ready[2];
  if (::pipe(ready) != 0) return {};
  const pid_t parent = ::getpid();
  const pid_t top = ::fork();
  if (top == 0) {
    // Each level is ended with the one above it, this process included, should
    // that one end first.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    ::close(ready[0]);
    for (int level = 1; level < depth; ++level) {
      ::prctl(PR_SET_NAME, "bwrap");
      const pid_t above = ::getpid();
      const pid_t child = ::fork();
      if (child < 0) ::_exit(1);
      if (child > 0) {
        ::close(ready[1]);
        int status = 0;
        if (::waitpid(child, &status, 0) != child) ::_exit(1);
        ::_exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
      }
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != above) ::_exit(1);
    }
    ::prctl(PR_SET_NAME, name);
    if (extra > 0) {
      void* block =
          ::mmap(nullptr, extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (block == MAP_FAILED) ::_exit(1);
      std::memset(block, 1, extra);
    }
    const pid_t self = ::getpid();
    (void)!::write(ready[1], &self, sizeof self);
    for (;;) ::pause();
  }
  return await_stand_in(top, ready);
}

// Ended by `signal`, at whatever depth: a sandbox's level exits with 128 and
// the signal that ended the level below it.
bool ended_by(int status, int signal) {
  return (WIFSIGNALED(status) && WTERMSIG(status) == signal) ||
         (WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal);
}

// A web process that is no longer below us: started two levels down, and its
// parent ended (it passes to init, or to a subreaper above us). Held by a
// pidfd, and ended through it; it also leaves by itself once this process
// has closed its end of a pipe (or ended).
struct Orphan {
  pid_t pid = -1;
  int pidfd = -1;
  int keep = -1;  // its life line
  explicit Orphan(std::size_t extra) {
    int ready[2], line[2];
    if (!two_pipes(ready, line)) return;
    const pid_t top = ::fork();
    if (top == 0) {
      ::close(line[1]);
      ::prctl(PR_SET_NAME, "bwrap");
      if (::fork() != 0) ::_exit(0);
      ::prctl(PR_SET_NAME, "WebKitWebProcess");
      void* block =
          ::mmap(nullptr, extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (block == MAP_FAILED) ::_exit(1);
      std::memset(block, 1, extra);
      const pid_t self = ::getpid();
      (void)!::write(ready[1], &self, sizeof self);
      char byte = 0;
      while (::read(line[0], &byte, 1) != 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(line[0]);
    keep = line[1];
    if (top > 0) ::waitpid(top, nullptr, 0);
    pid_t got = -1;
    if (top > 0 && ::read(ready[0], &got, sizeof got) == sizeof got) {
      pidfd = static_cast<int>(::syscall(SYS_pidfd_open, got, 0));
      if (pidfd >= 0) pid = got;
    }
    ::close(ready[0]);
  }
  ~Orphan() {
    if (keep >= 0) ::close(keep);
    if (pidfd < 0) return;
    ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
    ::close(pidfd);
  }
  Orphan(const Orphan&) = delete;
  Orphan& operator=(const Orphan&) = delete;
  bool alive() const {
    pollfd p{pidfd, POLLIN, 0};
    return pidfd >= 0 && ::poll(&p, 1, 0) == 0;
  }
};

// A child of ours that starts as another program (bwrap) and becomes a web
// process that holds `extra` bytes more when told: as the sandbox's last
// process, which runs the web process's program once it has set up.
struct Late {
  pid_t pid = -1;
  int go = -1, ready = -1;
  explicit Late(std::size_t extra) {
    int to[2], from[2];
    if (!two_pipes(to, from)) return;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(1);
      ::prctl(PR_SET_NAME, "bwrap");
      char byte = 0;
      if (::write(from[1], &byte, 1) != 1 || ::read(to[0], &byte, 1) != 1) ::_exit(1);
      ::prctl(PR_SET_NAME, "WebKitWebProcess");
      void* block =
          ::mmap(nullptr, extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (block == MAP_FAILED) ::_exit(1);
      std::memset(block, 1, extra);
      (void)!::write(from[1], &byte, 1);
      for (;;) ::pause();
    }
    ::close(to[0]);
    ::close(from[1]);
    go = to[1];
    ready = from[0];
    char byte = 0;
    if (child > 0 && ::read(ready, &byte, 1) == 1) pid = child;
  }
  // Whether it has become the web process.
  bool become() {
    char byte = 0;
    return ::write(go, &byte, 1) == 1 && ::read(ready, &byte, 1) == 1;
  }
  ~Late() {
    ::close(go);
    ::close(ready);
  }
  Late(const Late&) = delete;
  Late& operator=(const Late&) = delete;
};

// The processes of an account as WebKit starts them: its network process, a
// child of ours, and its web process, a child of ours too or, sandboxed, two
// levels down below bwrap beside a bwrap pair that holds its D-Bus proxy.
// Each started process's top goes into `tops`; the web process is returned.
StandIn account_stand_in(bool sandboxed, std::size_t extra, std::vector<pid_t>& tops) {
  const StandIn network = web_process_stand_in(0, 1, "WebKitNetworkProcess");
  tops.push_back(network.top);
  if (network.top < 0) return {};
  if (sandboxed) {
    const StandIn proxy = web_process_stand_in(0, 3, "xdg-dbus-proxy");
    tops.push_back(proxy.top);
    if (proxy.top < 0) return {};
  }
  const StandIn web = web_process_stand_in(extra, sandboxed ? 3 : 1);
  tops.push_back(web.top);
  return web;
}

// A child of ours under the sandbox's name that has started `n` processes
// more, which wait; the last of them a web process: a tree that something
// below us grew, which the walk's bounds are for.
StandIn crowd_stand_in(int n) {
  int ready[2];
  if (::pipe(ready) != 0) return {};
  const pid_t parent = ::getpid();
  const pid_t top = ::fork();
  if (top == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    ::close(ready[0]);
    ::prctl(PR_SET_NAME, "bwrap");
    const pid_t above = ::getpid();
    for (int i = 1; i <= n; ++i) {
      const pid_t child = ::fork();
      if (child < 0) break;
      if (child > 0) continue;
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != above) ::_exit(1);
      if (i == n) {
        ::prctl(PR_SET_NAME, "WebKitWebProcess");
        const pid_t self = ::getpid();
        (void)!::write(ready[1], &self, sizeof self);
      }
      ::close(ready[1]);
      for (;;) ::pause();
    }
    // Should a fork fail, the reader sees the pipe's end.
    ::close(ready[1]);
    for (;;) ::pause();
  }
  return await_stand_in(top, ready);
}

// What a test started and changed, ended and put back as it was: the
// processes, the files it holds open, the limits of memory and of open files,
// and the log.
struct Cleanup {
  std::vector<pid_t> tops;
  std::vector<int> files;
  std::optional<rlimit> open_files;
  ~Cleanup() {
    set_web_process_memory_limit_for_testing(0);
    set_log_sink({});
    if (open_files) ::setrlimit(RLIMIT_NOFILE, &*open_files);
    for (int fd : files) ::close(fd);
    for (pid_t pid : tops) {
      if (pid <= 0) continue;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  // Lowers the soft limit of open files to `soft`.
  bool limit_open_files(rlim_t soft) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    if (!open_files) open_files = limit;
    limit.rlim_cur = soft;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
  }
};

// Of the accounts' web processes, the watch ends the one past the limit (the
// newest account's), through its pidfd, and forgets it once it is gone,
// however many accounts there are: with web processes that are children of
// ours, and with each run by the sandbox (bwrap → bwrap → the web process)
// two levels further down. A web process past the limit that is not below us
// is never ended, nor one below the depth the watch looks to; one at the far
// end of a crowd below one of our children is not looked at, and the crowd
// hides no account's from the watch. A process that becomes a web process
// after the watch first saw it is watched from then on. Under the usual soft
// limit of open files, with many of them taken by others, the watch still
// finds every account's web process and leaves this process free to open
// files.
TEST(WebProcessMemoryWatch, EndsOnlyTheProcessPastTheLimit) {
  struct Tree {
    const char* name;
    int accounts;
    bool sandboxed;
    rlim_t open_files = 0;  // the soft limit of open files; 0: as it is
    int others = 0;         // files that this process holds open besides
  };
  const Tree trees[] = {
      {"children", 2, false},
      {"sandboxed", 2, true},
      // Seven processes an account: more than a walk that counted all the
      // processes it met against one fixed budget got to.
      {"50 sandboxed", 50, true},
      // 455 processes below us and 585 files: more than the limit, were each
      // process met held open.
      {"65 sandboxed, 1,024 open files", 65, true, 1024, 585},
  };
  Cleanup crowds;
  // Started before the accounts, so that a walk that went through it first
  // would spend its bounds there.
  const StandIn crowd = crowd_stand_in(300);
  crowds.tops.push_back(crowd.top);
  ASSERT_GT(crowd.top, 0);
  for (const Tree& tree : trees) {
    SCOPED_TRACE(tree.name);
    Cleanup children;
    for (int i = 0; i < tree.others; ++i) {
      children.files.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
      ASSERT_GE(children.files.back(), 0);
    }
    if (tree.open_files != 0) {
      ASSERT_TRUE(children.limit_open_files(tree.open_files));
    }
    // A child starts out holding what this process holds, shared with it.
    auto small_held = process_held_memory_bytes(crowd.pid);
    ASSERT_TRUE(small_held);
    set_web_process_memory_limit_for_testing(static_cast<unsigned>(*small_held / kMiB) + 48);
    std::vector<int> webs;
    StandIn large;
    for (int i = 1; i <= tree.accounts; ++i) {
      const StandIn web =
          account_stand_in(tree.sandboxed, i == tree.accounts ? 96 * kMiB : 0, children.tops);
      ASSERT_GT(web.top, 0) << "account " << i;
      webs.push_back(web.pid);
      large = web;
    }
    const StandIn deep = web_process_stand_in(96 * kMiB, 8);
    children.tops.push_back(deep.top);
    ASSERT_GT(deep.top, 0);
    Orphan orphan(96 * kMiB);
    ASSERT_GT(orphan.pid, 0);
    Late late(96 * kMiB);
    children.tops.push_back(late.pid);
    ASSERT_GT(late.pid, 0);

    EXPECT_EQ(descendant_web_processes(), webs);
    EXPECT_TRUE(pipe_opens());
    WebProcessMemoryWatch watch("/libc.so.6");
    ASSERT_EQ(watch.check(), std::vector<int>{large.pid});
    EXPECT_TRUE(pipe_opens());
    int status = 0;
    ASSERT_EQ(::waitpid(large.top, &status, 0), large.top);
    std::erase(children.tops, large.top);
    EXPECT_TRUE(ended_by(status, SIGKILL)) << status;
    EXPECT_EQ(::kill(webs.front(), 0), 0);
    EXPECT_EQ(::kill(deep.pid, 0), 0);
    EXPECT_EQ(::kill(crowd.pid, 0), 0);
    EXPECT_TRUE(orphan.alive());
    EXPECT_TRUE(watch.check().empty());
    EXPECT_TRUE(pipe_opens());

    ASSERT_TRUE(late.become());
    ASSERT_EQ(watch.check(), std::vector<int>{late.pid});
    ASSERT_EQ(::waitpid(late.pid, &status, 0), late.pid);
    std::erase(children.tops, late.pid);
    EXPECT_TRUE(ended_by(status, SIGKILL)) << status;
    EXPECT_TRUE(watch.check().empty());
    EXPECT_TRUE(pipe_opens());
  }
}

// Rounds that find no descriptor free (the rest of this process has taken
// them all) end nothing and say so in the log once, however many they are;
// once descriptors are free again, the watch goes on with what it held and
// ends a page that passed the limit meanwhile.
TEST(WebProcessMemoryWatch, SaysOnceThatItHasNoDescriptorLeft) {
  std::vector<std::string> told;  // outlives the sink, which the cleanup takes back
  Cleanup cleanup;
  set_log_sink([&told](LogLevel, std::string_view message, const std::vector<LogField>&) {
    told.emplace_back(message);
  });
  const StandIn small = web_process_stand_in(0, 3);
  cleanup.tops.push_back(small.top);
  ASSERT_GT(small.top, 0);
  auto small_held = process_held_memory_bytes(small.pid);
  ASSERT_TRUE(small_held);
  set_web_process_memory_limit_for_testing(static_cast<unsigned>(*small_held / kMiB) + 48);
  const StandIn large = web_process_stand_in(96 * kMiB, 3);
  cleanup.tops.push_back(large.top);
  ASSERT_GT(large.top, 0);
  Late late(96 * kMiB);
  cleanup.tops.push_back(late.pid);
  ASSERT_GT(late.pid, 0);
  WebProcessMemoryWatch watch("/libc.so.6");
  // A line logged while descriptors are free: UBSan's first look at the log's
  // sink opens a pipe, which it could not do below.
  EXPECT_EQ(watch.check(), std::vector<int>{large.pid});

  ASSERT_TRUE(cleanup.limit_open_files(256));
  for (;;) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      ASSERT_EQ(errno, EMFILE);
      break;
    }
    cleanup.files.push_back(fd);
  }
  ASSERT_TRUE(late.become());
  EXPECT_TRUE(watch.check().empty());
  EXPECT_TRUE(watch.check().empty());
  for (int fd : cleanup.files) ::close(fd);
  cleanup.files.clear();

  EXPECT_EQ(watch.check(), std::vector<int>{late.pid});
  EXPECT_EQ(std::count(told.begin(), told.end(), "memory watch out of file descriptors"), 1);
  EXPECT_EQ(::kill(small.pid, 0), 0);
}

}  // namespace
}  // namespace vardeko_platform
