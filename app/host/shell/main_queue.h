#pragma once
// Work for the main thread, where GTK and WebKit live: one first-in first-out
// queue drained by the GLib main loop. A GLib source per item would not keep
// the order, and g_main_context_invoke would run work at once when called on
// the main thread, ahead of work queued before it.
#include <deque>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "app/host/desktop/main_thread.h"

namespace vardeko_lib::shell {

class MainQueue final : public desktop::MainThread {
 public:
  // Binds the queue to the calling thread, which must run the default GLib
  // main context.
  MainQueue();
  ~MainQueue() override;
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  std::expected<void, std::string> post(std::function<void()> work) override;

  bool on_main_thread() const { return std::this_thread::get_id() == main_; }

  // Runs `work` now when called on the main thread, else queues it; errors of
  // the queue are dropped.
  void run_or_post(std::function<void()> work);

  // The main loop has ended: later posts fail and queued work is dropped.
  void close();

 private:
  static int drain(void* self);

  const std::thread::id main_;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  unsigned source_ = 0;  // the idle source that drains the queue, when scheduled
  bool closed_ = false;
};

}  // namespace vardeko_lib::shell
