#include "app/host/webview/reload_guard.h"

namespace vardeko_lib::webview {

void ReloadGuard::reload_asked(Clock::time_point now) {
  if (!watching_) {
    watching_ = true;
    deadline_ = now + kWatch;
  } else if (prompted_) {
    // The engine holds this reload until the prompt is answered; the process
    // takes it then, or is judged.
    prompted_ = false;
    answered_.reset();
    deadline_ = now + kWatch;
  }
}

ReloadGuard::Verdict ReloadGuard::check(Clock::time_point now, bool answering,
                                        bool waiting_on_user) {
  if (!watching_) return Verdict::Idle;
  if (waiting_on_user) {
    // The process waits for the user's answer, however long it takes; it is
    // given the whole watch from that answer on.
    deadline_ = now + kWatch;
    answered_.reset();
    return Verdict::Watching;
  }
  if (prompted_) {
    // The leave prompt is answered. A load that follows "Leave" may not have
    // started yet; once it is late, the user stayed.
    if (!answered_) answered_ = now;
    if (now - *answered_ < kLeaveTakes) return Verdict::Watching;
    reset();
    return Verdict::Kept;
  }
  if (now < deadline_) return Verdict::Watching;
  reset();
  return answering ? Verdict::Kept : Verdict::Restart;
}

}  // namespace vardeko_lib::webview
