#pragma once
// A thread of its own that runs a GLib main context: jobs run there one
// after the other, and asynchronous GLib calls started from a job answer
// there too. Posting never waits. For a library that answers slowly or not
// at all (a locked keyring, a hung notification server), so that neither the
// main thread nor the actor ever waits for it; the thread is never joined,
// so a call that hangs cannot hold up the end of the process.
#include <glib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace vardeko_platform {

class ContextThread {
 public:
  // Starts the thread, named `name` (at most 15 characters). The object is
  // meant to live as long as the process.
  explicit ContextThread(const char* name);
  ContextThread(const ContextThread&) = delete;
  ContextThread& operator=(const ContextThread&) = delete;

  // Queues the job behind those queued before it; returns at once.
  void post(std::function<void()> job);
  // The thread's context, where its asynchronous calls answer.
  GMainContext* context() const { return context_; }

 private:
  GMainContext* context_;
};

// What the context threads hand back to the rest of the program (a caller's
// answer, a click) passes through a gate that the program closes at exit,
// before it takes down what those answers reach and long before its statics
// go: a call that was still hanging then answers into nothing. The threads
// themselves are never waited for; only an answer being handed over is, and
// only up to a deadline. Any thread.
class AnswerGate {
 public:
  // Runs `answer` on the calling thread unless the gate is closed; the gate
  // does not close while it runs. False when it did not run.
  bool pass(const std::function<void()>& answer);
  // Closes the gate for good, then waits until no answer is being handed
  // over, up to `deadline`. False when one still runs then: the caller must
  // end the process without destroying what that answer may use.
  bool close(std::chrono::steady_clock::time_point deadline);

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
  bool closed_ = false;
};

// The gate of every context thread in the process; never destroyed.
AnswerGate& answer_gate();

}  // namespace vardeko_platform
