// What the host's once-a-second look at its web processes' memory costs while
// nothing happens: one round walks the processes below this one and reads the
// memory that each web process among them holds itself (its status file).
// Stand-ins for the web processes are forked processes under the web
// process's name that map the watch's marker file (the C library, here) and
// sleep, as children or under two levels of stand-ins for the sandbox's
// bubblewrap; their size is far below the limit, so no round ends any of them. The
// time of one round is the CPU that the watch spends each second. The host
// has some two dozen threads, and each thread's list of children is one more
// read: so many idle threads stand beside the benchmark's own.
//
// Seen here (Release): about 80 us a round with one account's process, 190 us
// with twelve, 460 us with forty: about 0.02 % of one core for a typical
// day's accounts. The status file costs some 5 us a process more than the
// resident size alone (statm: 65, 130 and 260 us), which also counted mapped
// libraries and fonts; smaps_rollup, which walks the page tables, costs
// 0.15 ms for a small process and 30 ms for one of 1 GiB. Under the sandbox
// each account's two bwrap processes are looked at too (their stat and their
// list of children): some 25 us an account more, measured on a loaded machine
// where the rounds as children took twice the figures above (one account 160
// and 185 us, twelve 365 and 690 us, forty 880 us and 2.1 ms).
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

// `levels` 1: children of ours; 3: as under WebKit's sandbox, each two
// levels further down, below two processes named as bubblewrap's.
class StandIns {
 public:
  StandIns(int n, int levels) {
    for (int i = 0; i < n; ++i) {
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
        prctl(PR_SET_NAME, "WebKitWebProcess");
        for (;;) pause();
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~StandIns() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  StandIns(const StandIns&) = delete;
  StandIns& operator=(const StandIns&) = delete;

 private:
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
  StandIns children(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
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

// One account, a typical day's dozen, and many; as children, and under the
// sandbox.
BENCHMARK(BM_MemoryWatchRound)
    ->ArgsProduct({{1, 12, 40}, {1, 3}})
    ->ArgNames({"accounts", "levels"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
