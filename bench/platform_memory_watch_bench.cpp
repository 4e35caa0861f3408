// What the host's once-a-second look at its web processes' memory costs while
// nothing happens: one round walks the processes below this one and reads the
// memory that each web process among them holds itself (its status file).
// Stand-ins for each account's processes are forked processes that sleep: its
// network process, and its web process under the web process's name, which
// maps the watch's marker file (the C library, here); the web process as a
// child, or as under WebKit's sandbox two levels further down below stand-ins
// for bubblewrap, beside another such pair that holds a stand-in for the D-Bus
// proxy. Their size is far below the limit, so no round ends any of them. The
// time of one round is the CPU that the watch spends each second. The host
// has some two dozen threads, and each thread's list of children is one more
// read: so many idle threads stand beside the benchmark's own.
//
// Seen here (Release, on a machine shared with other builds): one account
// 55 us a round, twelve 170-200 us, fifty 520-680 us: well below 0.1 % of
// one core. The status file costs some 5 us a process more than the resident
// size alone (statm), which also counted mapped libraries and fonts;
// smaps_rollup, which walks the page tables, costs 0.15 ms for a small
// process and 30 ms for one of 1 GiB. Under the sandbox each account has six
// processes to look at, not two (two bwrap pairs, the proxy, the web
// process) and five more lists of children (each bwrap's, each of the proxy's
// three threads'): one account 85-115 us, twelve 530-560 us, fifty 2.7-3.1
// ms, some 55 us an account. A walk with one budget for all that it looked
// at (256 processes) found every sandboxed account's web process up to 36
// accounts and fewer past them (28 of 40 in the application, the newest left
// out), and only a few of the fifty here.
//
// A round holds open one pidfd for each web process and, while it looks
// below them, those of one path down; a walk that kept a pidfd for every
// process it met until the next round held seven for each sandboxed account
// and ran out of descriptors under the usual soft limit of 1,024. Each
// process that is not a web process now costs a pidfd opened and closed
// again each round, some 4.5 us here. Measured side by side with that walk
// on a machine under load (where it took some three times the figures
// above): one account 165-170 us (was 160-165), twelve 520-550 us (445),
// fifty 1.7-2.0 ms (1.4-1.5 ms); sandboxed, one 260-275 us (250-275), twelve
// 1.8-2.0 ms (1.5 ms), fifty 7.3-8.3 ms (6.3-6.9 ms).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/web_process_memory.h"

namespace {

// Each account as WebKit starts its processes: a network process, a child of
// ours, and a web process, a child of ours too or, under WebKit's sandbox, two
// levels further down below two processes named as bubblewrap's, beside
// another such pair that holds the account's D-Bus proxy (three threads, each
// with a list of children for the watch to read).
class StandIns {
 public:
  StandIns(int accounts, bool sandboxed) {
    for (int i = 0; i < accounts; ++i) {
      start("WebKitNetworkProcess", 1, 0);
      if (sandboxed) start("xdg-dbus-proxy", 3, 2);
      start("WebKitWebProcess", sandboxed ? 3 : 1, 0);
    }
  }
  ~StandIns() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  StandIns(const StandIns&) = delete;
  StandIns& operator=(const StandIns&) = delete;

 private:
  // A process named `name` `levels` - 1 levels below a child of ours, with
  // `threads` threads more than its own.
  void start(const char* name, int levels, int threads) {
    const pid_t pid = fork();
    if (pid == 0) {
      for (int level = 1; level < levels; ++level) {
        prctl(PR_SET_NAME, "bwrap");
        const pid_t child = fork();
        if (child != 0) {
          if (child > 0) waitpid(child, nullptr, 0);
          _exit(0);
        }
        prctl(PR_SET_PDEATHSIG, SIGKILL);
      }
      prctl(PR_SET_NAME, name);
      for (int i = 0; i < threads; ++i) {
        std::thread([] {
          for (;;) pause();
        }).detach();
      }
      for (;;) pause();
    }
    if (pid > 0) pids_.push_back(pid);
  }

  std::vector<pid_t> pids_;
};

// Threads that wait until the benchmark ends.
class IdleThreads {
 public:
  explicit IdleThreads(int n) {
    for (int i = 0; i < n; ++i) {
      threads_.emplace_back([this] {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return stop_; });
      });
    }
  }
  ~IdleThreads() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    done_.notify_all();
    for (auto& t : threads_) t.join();
  }
  IdleThreads(const IdleThreads&) = delete;
  IdleThreads& operator=(const IdleThreads&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

void BM_MemoryWatchRound(benchmark::State& state) {
  // Forked before the threads start.
  StandIns children(static_cast<int>(state.range(0)), state.range(1) != 0);
  IdleThreads threads(24);
  // Each child takes its name a moment after it starts.
  const auto n = static_cast<std::size_t>(state.range(0));
  for (int wait = 0; wait < 500 && vardeko_platform::descendant_web_processes().size() != n;
       ++wait) {
    usleep(2000);
  }
  if (vardeko_platform::descendant_web_processes().size() != n) {
    state.SkipWithError("stand-ins not seen as web processes");
    return;
  }
  vardeko_platform::WebProcessMemoryWatch watch("/libc.so.6");
  watch.check();  // the first round also looks into each new process's map
  for (auto _ : state) {
    auto ended = watch.check();
    benchmark::DoNotOptimize(ended);
  }
}

}  // namespace

// One account, a typical day's dozen, and many (more than a walk with one
// fixed budget for all it looked at found under the sandbox); as children,
// and under the sandbox.
BENCHMARK(BM_MemoryWatchRound)
    ->ArgsProduct({{1, 12, 50}, {0, 1}})
    ->ArgNames({"accounts", "sandboxed"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
