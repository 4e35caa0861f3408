/*
 * Queues tasks, timers and blocking jobs under one mutex and runs them only when a test drives it.
 * Each run happens inside a PlaceScope, so recorded calls show "task", "blocking", "timer" or
 * "main". FakeMainThread likewise queues posted work until run_all.
 */
#include "app/host/fakes/manual_runtime.h"

#include "app/host/fakes/place.h"

namespace vardeko_lib::fakes {

bool ManualRuntime::spawn(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  // Once stopped, spawns return false and the task is dropped.
  if (stopped) return false;
  tasks_.push_back(std::move(task));
  return true;
}

bool ManualRuntime::spawn_after(std::chrono::milliseconds delay, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (stopped) return false;
  // Timers are keyed by due time, then sequence, so timers due at the same time fire in spawn
  // order.
  timers_.emplace(std::pair{clock_.now() + delay, timer_seq_++}, std::move(task));
  return true;
}

bool ManualRuntime::spawn_blocking(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  if (stopped) return false;
  blocking_.push_back(std::move(job));
  return true;
}

bool ManualRuntime::run_one_task() {
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return false;
    // The task is taken and the lock released before it runs, so it can spawn more.
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  PlaceScope place("task");
  task();
  return true;
}

bool ManualRuntime::run_one_blocking() {
  std::function<void()> job;
  {
    std::lock_guard lock(mutex_);
    if (blocking_.empty()) return false;
    job = std::move(blocking_.front());
    blocking_.pop_front();
  }
  PlaceScope place("blocking");
  job();
  return true;
}

void ManualRuntime::run_until_idle() {
  // Pending tasks drain before each blocking job, and blocking jobs run only while hold_blocking
  // is false.
  while (run_one_task() || (!hold_blocking && run_one_blocking())) {
  }
}

void ManualRuntime::advance(std::chrono::milliseconds by) {
  desktop::TimePoint end = clock_.now() + by;
  while (true) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      auto first = timers_.begin();
      // Example: at 0, advance(100) with timers due at 50 and 150 fires the first with the clock
      // at 50, then sets the clock to 100. The timer at 150 stays.
      if (first == timers_.end() || first->first.first > end) break;
      // An overdue timer never moves the clock backwards.
      if (first->first.first > clock_.now()) clock_.set(first->first.first);
      task = std::move(first->second);
      timers_.erase(first);
    }
    {
      PlaceScope place("timer");
      task();
    }
    // Tasks a timer spawns run before the next timer fires.
    run_until_idle();
  }
  clock_.set(end);
  run_until_idle();
}

std::size_t ManualRuntime::timers() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

std::size_t ManualRuntime::blocking_jobs() const {
  std::lock_guard lock(mutex_);
  return blocking_.size();
}

std::expected<void, std::string> FakeMainThread::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  // After gone is set, posting fails and the work is not queued.
  if (gone) return std::unexpected("event loop closed");
  queue_.push_back(std::move(work));
  return {};
}

void FakeMainThread::run_all() {
  while (true) {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      // Work posted while run_all runs is also run before it returns.
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    PlaceScope place("main");
    work();
  }
}

std::size_t FakeMainThread::queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace vardeko_lib::fakes
