#include "app/host/desktop/thread_runtime.h"

#include <pthread.h>

namespace vardeko_lib::desktop {

namespace {

void name_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace

ThreadRuntime::ThreadRuntime(std::size_t workers, std::size_t max_blocking)
    : max_blocking_(max_blocking) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < workers; ++i)
    threads_.emplace_back([this] {
      name_thread("vardeko-task");
      work(tasks_);
    });
  threads_.emplace_back([this] {
    name_thread("vardeko-timer");
    time();
  });
}

ThreadRuntime::~ThreadRuntime() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    tasks_.jobs.clear();
    blocking_.jobs.clear();
    timers_.clear();
    threads.swap(threads_);
  }
  tasks_.ready.notify_all();
  blocking_.ready.notify_all();
  timer_changed_.notify_all();
  for (auto& thread : threads) thread.join();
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
      threads_.emplace_back([this] {
        name_thread("vardeko-block");
        work(blocking_);
      });
    }
  }
  blocking_.ready.notify_one();
  return true;
}

void ThreadRuntime::work(Queue& queue) {
  std::unique_lock lock(mutex_);
  while (true) {
    ++queue.idle;
    queue.ready.wait(lock, [&] { return stopping_ || !queue.jobs.empty(); });
    --queue.idle;
    if (stopping_) return;
    auto job = std::move(queue.jobs.front());
    queue.jobs.pop_front();
    lock.unlock();
    job();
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
    if (std::chrono::steady_clock::now() < deadline) {
      timer_changed_.wait_until(lock, deadline);
      continue;
    }
    tasks_.jobs.push_back(std::move(first->second));
    timers_.erase(first);
    tasks_.ready.notify_one();
  }
}

}  // namespace vardeko_lib::desktop
