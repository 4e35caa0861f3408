#pragma once
// The async run time on plain threads: a few workers for tasks, one timer
// thread, and a blocking pool that grows while every one of its threads is
// busy (a proxy probe may take its full 15 s without holding up a state write).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "app/host/desktop/runtime.h"

namespace vardeko_lib::desktop {

class ThreadRuntime final : public Runtime {
 public:
  explicit ThreadRuntime(std::size_t workers = 2, std::size_t max_blocking = 64);
  // Stops: tasks, timers and jobs not yet started are dropped; running ones
  // finish first.
  ~ThreadRuntime() override;

  // Stops as the destructor does, but waits for running work only until the
  // deadline. False when some is still running then: its threads are let go,
  // and the caller must end the process without destroying anything that
  // work may still use.
  bool stop(std::chrono::steady_clock::time_point deadline);
  ThreadRuntime(const ThreadRuntime&) = delete;
  ThreadRuntime& operator=(const ThreadRuntime&) = delete;

  const Clock& clock() const override { return system_clock(); }
  bool spawn(std::function<void()> task) override;
  bool spawn_after(std::chrono::milliseconds delay, std::function<void()> task) override;
  bool spawn_blocking(std::function<void()> job) override;

 private:
  struct Queue {
    std::deque<std::function<void()>> jobs;
    std::condition_variable ready;
    std::size_t idle = 0;
  };

  void work(Queue& queue);
  void time();
  // Starts a thread that counts itself out in `running_` when it ends.
  void start_thread(const char* name, std::function<void()> body);

  std::mutex mutex_;
  bool stopping_ = false;
  Queue tasks_;
  Queue blocking_;
  std::size_t max_blocking_;
  std::size_t blocking_threads_ = 0;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> timers_;
  std::condition_variable timer_changed_;
  std::vector<std::thread> threads_;
  std::size_t running_ = 0;  // threads that have not ended yet
  std::condition_variable ended_;
  bool stopped_ = false;
};

}  // namespace vardeko_lib::desktop
