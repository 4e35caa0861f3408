#include "app/host/webview/reload_guard.h"

namespace vardeko_lib::webview {

void ReloadGuard::reload_asked(Clock::time_point now) {
  reload_ = true;
  if (!watching_) {
    watching_ = true;
    deadline_ = now + kWatch;
  } else if (prompted_) {
    // The engine holds this reload until the prompt is answered; the process
    // takes it then, or is judged.
    prompted_ = false;
    prompt_gone_.reset();
    deadline_ = now + kWatch;
  }
}

void ReloadGuard::load_started(Clock::time_point now) {
  if (!watching_) {
    watching_ = true;
    deadline_ = now + kWatch;
  }
  started_ = true;
  // A load after the leave prompt is the user's "Leave": the prompt is over.
  prompted_ = false;
  prompt_gone_.reset();
}

void ReloadGuard::load_cancelled() {
  if (reload_) {
    started_ = false;
  } else {
    reset();
  }
}

void ReloadGuard::leave_prompt_shown() {
  if (!reloading()) return;
  prompted_ = true;
  prompt_gone_.reset();
  asking_ = false;
  answer_.reset();
}

void ReloadGuard::reset() {
  watching_ = reload_ = started_ = prompted_ = asking_ = false;
  prompt_gone_.reset();
  answer_.reset();
}

void ReloadGuard::answered(std::uint64_t question, Clock::time_point now) {
  if (asking_ && question == question_ && !answer_) answer_ = now;
}

ReloadGuard::Verdict ReloadGuard::check(Clock::time_point now, bool waiting_on_user) {
  if (!watching_) return Verdict::Idle;
  if (waiting_on_user) {
    // The process waits for the user's answer, however long it takes; it is
    // given the whole watch from that answer on, and asked anew after it.
    deadline_ = now + kWatch;
    prompt_gone_.reset();
    asking_ = false;
    answer_.reset();
    return Verdict::Watching;
  }
  if (prompted_) {
    // The leave prompt is answered. A load that follows "Leave" may not have
    // started yet; once it is late, the user stayed.
    if (!prompt_gone_) prompt_gone_ = now;
    if (now - *prompt_gone_ < kLoadFollows) return Verdict::Watching;
    reset();
    return Verdict::Kept;
  }
  if (asking_) {
    if (answer_ && started_) {
      // The process runs; its load is under way, only slow so far.
      asking_ = false;
      answer_.reset();
      deadline_ = now + kWatch;
      return Verdict::Watching;
    }
    if (answer_) {
      if (now - *answer_ < kLoadFollows) return Verdict::Watching;
      // The process runs, and has not taken the reload: it may still take
      // it, and hang in it.
      asking_ = false;
      answer_.reset();
      deadline_ = now + kWatch;
      return Verdict::Again;
    }
    if (now < deadline_) return Verdict::Watching;
    reset();
    return Verdict::Restart;
  }
  if (now < deadline_) return Verdict::Watching;
  // Neither a load nor a dialog: whether the process still runs is asked now,
  // of the process itself.
  asking_ = true;
  ++question_;
  deadline_ = now + kAnswerWithin;
  return Verdict::Ask;
}

}  // namespace vardeko_lib::webview
