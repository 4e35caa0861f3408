#include "app/host/fakes/stuck_stderr.h"

#include <fcntl.h>
#include <unistd.h>

namespace vardeko_lib::fakes {

void make_stderr(StuckStderr kind) {
  int ends[2];
  if (pipe(ends) != 0) _exit(90);
  switch (kind) {
    case StuckStderr::FullPipe: {
      // Filled without waiting, then made blocking again as standard error
      // usually is; the read end stays open and unread.
      fcntl(ends[1], F_SETFL, O_NONBLOCK);
      const char block[512] = {};
      while (write(ends[1], block, sizeof block) > 0) {
      }
      while (write(ends[1], block, 1) > 0) {
      }
      fcntl(ends[1], F_SETFL, 0);
      break;
    }
    case StuckStderr::ReaderGone:
      close(ends[0]);
      break;
  }
  if (dup2(ends[1], STDERR_FILENO) < 0) _exit(90);
  close(ends[1]);
}

const char* name(StuckStderr kind) {
  switch (kind) {
    case StuckStderr::FullPipe: return "FullPipe";
    case StuckStderr::ReaderGone: return "ReaderGone";
  }
  return "?";
}

}  // namespace vardeko_lib::fakes
