// What the host's once-a-second look at its web processes' memory costs while
// nothing happens: one round lists the children of the process and reads the
// memory that each web process among them holds itself (its status file).
// Stand-ins for the web processes are forked children under the web
// process's name that map the watch's marker file (the C library, here) and
// sleep; their size is far below the limit, so no round ends any of them. The
// time of one round is the CPU that the watch spends each second. The host
// has some two dozen threads, and each thread's list of children is one more
// read: so many idle threads stand beside the benchmark's own.
//
// Seen here (Release): about 80 us a round with one account's process, 190 us
// with twelve, 460 us with forty: about 0.02 % of one core for a typical
// day's accounts. The status file costs some 5 us a process more than the
// resident size alone (statm: 65, 130 and 260 us), which also counted mapped
// libraries and fonts; smaps_rollup, which walks the page tables, costs
// 0.15 ms for a small process and 30 ms for one of 1 GiB.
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

class StandIns {
 public:
  explicit StandIns(int n) {
    for (int i = 0; i < n; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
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
  StandIns children(static_cast<int>(state.range(0)));
  IdleThreads threads(24);
  // Each child takes its name a moment after it starts.
  const auto n = static_cast<std::size_t>(state.range(0));
  for (int wait = 0; wait < 500 && vardeko_platform::child_web_processes().size() != n; ++wait) {
    usleep(2000);
  }
  if (vardeko_platform::child_web_processes().size() != n) {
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

// One account, a typical day's dozen, and many.
BENCHMARK(BM_MemoryWatchRound)->Arg(1)->Arg(12)->Arg(40)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
