#pragma once
// A thread of its own that runs a GLib main context: jobs run there one
// after the other, and asynchronous GLib calls started from a job answer
// there too. Posting never waits. For a library that answers slowly or not
// at all (a locked keyring, a hung notification server), so that neither the
// main thread nor the actor ever waits for it; the thread is never joined,
// so a call that hangs cannot hold up the end of the process.
#include <glib.h>

#include <functional>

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

}  // namespace vardeko_platform
