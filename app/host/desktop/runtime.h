#pragma once
// The async run time: tasks of their own, the timer, and the blocking pool for
// work that may take long (state writes, log export, proxy probes).
#include <chrono>
#include <functional>

#include "app/host/desktop/clock.h"

namespace vardeko_lib::desktop {

class Runtime {
 public:
  virtual ~Runtime() = default;

  virtual const Clock& clock() const = 0;
  // Starts a task; false when the run time has stopped and the task is dropped.
  virtual bool spawn(std::function<void()> task) = 0;
  // Starts a task once the delay has passed on the run time's timer. A timer
  // once started cannot be cancelled.
  virtual bool spawn_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  // Runs a job on the blocking pool, beside the tasks.
  virtual bool spawn_blocking(std::function<void()> job) = 0;
};

}  // namespace vardeko_lib::desktop
