/*
 * Implements MainQueue. `post` appends under the mutex and schedules one idle source when none is
 * pending. `drain` takes the whole queue and runs it outside the lock, and `close` refuses later
 * posts and drops queued work.
 */
#include "app/host/shell/main_queue.h"

#include <glib.h>

namespace vardeko_lib::shell {

MainQueue::MainQueue() : main_(std::this_thread::get_id()) {}

MainQueue::~MainQueue() { close(); }

std::expected<void, std::string> MainQueue::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  if (closed_) return std::unexpected("the main loop has stopped");
  queue_.push_back(std::move(work));
  // A zero `source_` means no drain is scheduled. Both `drain` and `close` reset it.
  if (source_ == 0) {
    source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::drain, this, nullptr);
  }
  return {};
}

void MainQueue::run_or_post(std::function<void()> work) {
  if (on_main_thread()) {
    work();
  } else {
    (void)post(std::move(work));
  }
}

void MainQueue::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // The dropped work is destroyed when the function returns, after the lock is released.
    dropped.swap(queue_);
    if (source_ != 0) g_source_remove(source_);
    source_ = 0;
  }
}

int MainQueue::drain(void* self) {
  auto* queue = static_cast<MainQueue*>(self);
  // Work queued while this batch runs waits for the next round of the loop,
  // so GTK's own events are never starved.
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(queue->mutex_);
    batch.swap(queue->queue_);
    // This is reset under the lock, so a post made while the batch runs schedules a fresh source.
    queue->source_ = 0;
  }
  for (auto& work : batch) work();
  return G_SOURCE_REMOVE;
}

}  // namespace vardeko_lib::shell
