#pragma once
// When a reload may end a page's web process. A process stuck in a script
// loop never takes a reload, and only ending it brings the page back. But the
// engine's "not responding" is a first guess, made 3 s after any call the
// process has not taken yet: a page busy for a few seconds, and a page waiting
// on one of its dialogs (alert, confirm, prompt, the leave prompt, its print
// dialog), look the same as a hung one for a while. Ending them would cost the
// user the page's state (a chat client's session) for nothing.
//
// So a reload is watched for kWatch, and the process is ended only when the
// engine still finds it not answering at the end. Time in which the page
// waits on the user does not count: the watch starts again once the dialog is
// answered, and the page is never ended while one is open. The leave prompt is
// the page's answer to the reload: once the user has answered it, a load
// starts ("leave") or the page stays as it was ("stay"). A process that ends
// takes the reload with it: nothing loads, and nothing is left to judge.
//
// One guard per web view; it decides, the view's wiring acts. Main thread.
#include <chrono>
#include <optional>

namespace vardeko_lib::webview {

class ReloadGuard {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kWatch{10};
  // No signal tells "Leave" from "Stay": after "Leave" the load starts within
  // milliseconds of the prompt going, so the page is taken to have stayed
  // only when none has started this long after.
  static constexpr std::chrono::seconds kLeaveTakes{1};

  enum class Verdict {
    Idle,      // no reload is watched
    Watching,  // the verdict is not due yet
    Kept,      // the reload is over without a load: the page stays as it was, loaded
    Restart,   // the process did not answer the reload: end it, load the page anew
  };

  // A reload was asked. One asked while another is watched keeps that one's
  // deadline, so that asking again and again never puts the verdict off; one
  // asked behind an open leave prompt is watched once the prompt is answered.
  void reload_asked(Clock::time_point now);
  // A load started: the process took the reload (or went elsewhere).
  void load_started() { reset(); }
  // The page asked the user whether to leave it.
  void leave_prompt_shown() {
    if (watching_) {
      prompted_ = true;
      answered_.reset();
    }
  }
  // The page's process ended, whoever ended it, or the view goes: a reload it
  // had not taken went with it (the engine carries none to a new process),
  // and no verdict is given on it; the page is not loaded, and a "kept" would
  // show it as ready.
  void reset() {
    watching_ = prompted_ = false;
    answered_.reset();
  }

  // Judges the watched reload at `now`. `answering`: the engine does not take
  // the process for unresponsive. `waiting_on_user`: a dialog of the page is
  // open. A verdict other than Watching ends the watch.
  Verdict check(Clock::time_point now, bool answering, bool waiting_on_user);

  bool watching() const { return watching_; }

 private:
  bool watching_ = false;
  bool prompted_ = false;  // the leave prompt answered this reload
  std::optional<Clock::time_point> answered_;  // when the prompt was first seen gone
  Clock::time_point deadline_{};
};

}  // namespace vardeko_lib::webview
