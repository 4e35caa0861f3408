#include "platform/context_thread.h"

#include <pthread.h>

#include <string>
#include <thread>

namespace vardeko_platform {

ContextThread::ContextThread(const char* name) : context_(g_main_context_new()) {
  std::thread([context = context_, name = std::string(name)] {
    pthread_setname_np(pthread_self(), name.c_str());
    g_main_context_push_thread_default(context);
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    g_main_loop_run(loop);  // never quits: see the header
  }).detach();
}

void ContextThread::post(std::function<void()> job) {
  g_main_context_invoke_full(
      context_, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(job)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool AnswerGate::pass(const std::function<void()>& answer) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    ++running_;
  }
  // Counted out however the answer ends.
  struct Leave {
    AnswerGate& gate;
    ~Leave() {
      std::lock_guard lock(gate.mutex_);
      if (--gate.running_ == 0) gate.idle_.notify_all();
    }
  } leave{*this};
  answer();
  return true;
}

bool AnswerGate::close(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  closed_ = true;
  return idle_.wait_until(lock, deadline, [this] { return running_ == 0; });
}

AnswerGate& answer_gate() {
  static auto* gate = new AnswerGate;
  return *gate;
}

}  // namespace vardeko_platform
