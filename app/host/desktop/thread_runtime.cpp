/*
 * Implements Runtime on plain threads that share one mutex. A fixed number of workers drain
 * tasks_, and one timer thread moves due timers into tasks_. Threads for blocking_ start on
 * demand, up to max_blocking_, and only stop ends them. start_thread counts every thread in
 * running_, so stop can wait on ended_ for the count to reach zero and then join or detach them.
 */
#include "app/host/desktop/thread_runtime.h"

#include <pthread.h>

namespace vardeko_lib::desktop {

namespace {

void name_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace

ThreadRuntime::ThreadRuntime(std::size_t workers, std::size_t max_blocking)
    : max_blocking_(max_blocking) {
  // start_thread touches threads_ and running_, which need the lock.
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < workers; ++i) start_thread("vardeko-task", [this] { work(tasks_); });
  start_thread("vardeko-timer", [this] { time(); });
}

// Under the mutex.
void ThreadRuntime::start_thread(const char* name, std::function<void()> body) {
  ++running_;
  threads_.emplace_back([this, name, body = std::move(body)] {
    name_thread(name);
    body();
    // Counting out under the lock, then notifying, lets stop's predicate observe zero.
    std::lock_guard lock(mutex_);
    --running_;
    ended_.notify_all();
  });
}

ThreadRuntime::~ThreadRuntime() { stop(std::chrono::steady_clock::time_point::max()); }

bool ThreadRuntime::stop(std::chrono::steady_clock::time_point deadline) {
  std::vector<std::thread> threads;
  bool all_ended = false;
  {
    std::unique_lock lock(mutex_);
    // stopped_ is set only by a full stop. After a timed-out one, a later stop (the destructor's
    // included) waits again on running_ but finds no threads left to join.
    if (stopped_) return true;
    stopping_ = true;
    // Queued work is dropped while running jobs finish; the notifications wake waiting threads so
    // they see stopping_ and return.
    tasks_.jobs.clear();
    blocking_.jobs.clear();
    timers_.clear();
    tasks_.ready.notify_all();
    blocking_.ready.notify_all();
    timer_changed_.notify_all();
    auto ended = [this] { return running_ == 0; };
    if (deadline == std::chrono::steady_clock::time_point::max()) {
      ended_.wait(lock, ended);
      all_ended = true;
    } else {
      all_ended = ended_.wait_until(lock, deadline, ended);
    }
    // Threads are joined outside the lock, because an ending thread must take mutex_ to count
    // itself out.
    threads.swap(threads_);
    stopped_ = all_ended;
  }
  for (auto& thread : threads) {
    if (all_ended)
      thread.join();
    else
      thread.detach();
  }
  return all_ended;
}

bool ThreadRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    tasks_.jobs.push_back(std::move(task));
  }
  tasks_.ready.notify_one();
  return true;
}

bool ThreadRuntime::spawn_after(std::chrono::milliseconds delay, std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    timers_.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
  }
  timer_changed_.notify_one();
  return true;
}

bool ThreadRuntime::spawn_blocking(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    blocking_.jobs.push_back(std::move(job));
    // Every blocking thread busy: add one, up to the limit; beyond it the job
    // waits for the next free thread.
    if (blocking_.idle < blocking_.jobs.size() && blocking_threads_ < max_blocking_) {
      ++blocking_threads_;
      start_thread("vardeko-block", [this] { work(blocking_); });
    }
  }
  blocking_.ready.notify_one();
  return true;
}

void ThreadRuntime::work(Queue& queue) {
  std::unique_lock lock(mutex_);
  while (true) {
    ++queue.idle;
    // idle covers only the wait, so spawn_blocking sees how many threads could take a new job.
    queue.ready.wait(lock, [&] { return stopping_ || !queue.jobs.empty(); });
    --queue.idle;
    if (stopping_) return;
    auto job = std::move(queue.jobs.front());
    queue.jobs.pop_front();
    lock.unlock();
    job();
    // Destroying the job's captures here keeps their destructors from running while mutex_ is
    // held.
    job = nullptr;  // released outside the lock
    lock.lock();
  }
}

void ThreadRuntime::time() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (timers_.empty()) {
      timer_changed_.wait(lock);
      continue;
    }
    auto first = timers_.begin();
    const auto deadline = first->first;  // the map may change while we wait
    // Each wake re-reads the earliest timer, so an earlier timer added by spawn_after is picked up
    // after its notify.
    if (std::chrono::steady_clock::now() < deadline) {
      timer_changed_.wait_until(lock, deadline);
      continue;
    }
    // Due timers run on task workers, never on this thread, so a long task cannot delay other
    // timers. Equal deadlines leave the multimap in insertion order.
    tasks_.jobs.push_back(std::move(first->second));
    timers_.erase(first);
    tasks_.ready.notify_one();
  }
}

}  // namespace vardeko_lib::desktop
