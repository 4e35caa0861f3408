#pragma once
// Standard errors that a process cannot write to as usual, for death tests of
// the paths that must end the process whatever standard error does: the exit
// watchdog and the fatal-signal handler. Each test takes them as table rows.
#include <ostream>

namespace vardeko_lib::fakes {

enum class StuckStderr {
  // A pipe that nobody reads, already full: every blocking write to it waits
  // for ever.
  FullPipe,
  // A pipe whose read end is closed: a write to it fails with EPIPE and
  // raises SIGPIPE, which ends the process unless blocked or ignored.
  ReaderGone,
};

inline constexpr StuckStderr kStuckStderrs[] = {StuckStderr::FullPipe, StuckStderr::ReaderGone};

// Makes descriptor 2 such a pipe, in a death test's child; ends the child with
// status 90 when it cannot.
void make_stderr(StuckStderr kind);

// The row's name in a test's name: "FullPipe", "ReaderGone".
const char* name(StuckStderr kind);
inline std::ostream& operator<<(std::ostream& out, StuckStderr kind) { return out << name(kind); }

}  // namespace vardeko_lib::fakes
