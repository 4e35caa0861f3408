#pragma once
// When a reload (or a load the page started itself, see below) may end a page's
// web process. A process stuck in a script loop never takes a reload, and only
// ending it brings the page back. But the engine's "not responding" is a first
// guess, made 3 s after any call the process has not taken yet: a page busy for
// a few seconds, and a page waiting on one of its dialogs (alert, confirm,
// prompt, the leave prompt, its print dialog), look the same as a hung one for
// a while. Ending them would cost the user the page's state (a chat client's
// session) for nothing. Nor is the engine's "responding" an answer: it is
// refreshed only by the calls that expect a reply (input, mostly), and a reload
// is none, so a page that took the reload and then hung reads as responding for
// as long as it hangs.
//
// So a reload is watched for kWatch, and when it has neither loaded nor
// waits on the user at the end, the page's process is asked a question of
// the host's own: a process whose main thread runs answers it at once. Only a
// process that gives no answer within kAnswerWithin is ended. An answer is no
// proof that the reload is over, though: a page busy past the watch answers
// right after its long task, and may then take the reload and hang in it (its
// leave handler) or in a timer the task queued, before any load starts. So an
// answer that no load follows starts a new round: the reload is asked again
// (which also brings back one the engine let go) and watched anew, until a
// load starts, the page waits on the user, or the process does not answer.
// A load's start is not the end of the old page either: it still runs its
// unload and pagehide handlers, and tasks it had queued, until the new page
// commits, and the engine goes on calling a process that hangs there
// responsive. So the watch goes on until the load commits or fails, and the
// process is asked at the end of it as before; once the load has started, an
// answer only starts a new round of the watch: a process that answers (a slow
// server, a page that takes long to arrive) is never ended, and its load is
// not asked again.
// Time in which the page waits on the user does not count: the watch starts
// again once the dialog is answered, and the page is never ended while one
// the user can answer is open. The leave prompt is the page's answer to the
// reload: once the user has answered it, a load starts ("leave") or the page
// stays as it was ("stay"), the only way a reload ends without a load. A
// process that ends takes the reload with it: nothing loads, and nothing is
// left to judge.
// A load the page started itself (a link, a form, a script that sets its
// address) hangs the same way in its old page's handlers, with no reload
// asked to watch it: one that starts while no reload is watched is watched as
// a reload's load that has started, and judged the same at the end of each
// round. There is no reload to ask again and no leave prompt of a reload to
// wait for (one of the page's is a dialog like any other), and such a load
// replaced or stopped leaves nothing to watch until the next one starts.
//
// One guard per web view; it decides, the view's wiring acts. Main thread.
#include <chrono>
#include <cstdint>
#include <optional>

namespace vardeko_lib::webview {

class ReloadGuard {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kWatch{10};
  // A process whose main thread runs answers within milliseconds; this much
  // leaves room for a loaded machine.
  static constexpr std::chrono::seconds kAnswerWithin{3};
  // A load that follows the page's answer (the user's "Leave" on the leave
  // prompt, a reload the process took just before it answered the question)
  // starts within milliseconds of it. No signal tells "Leave" from "Stay", so
  // the page is taken to have stayed only when none has started this long
  // after; and a page that answered the question with none started this long
  // after has not taken the reload yet.
  static constexpr std::chrono::seconds kLoadFollows{1};

  enum class Verdict {
    Idle,      // no reload or load is watched
    Watching,  // the verdict is not due yet
    Ask,       // ask the page's process the question numbered question() now
    Again,     // the process answered, and no load followed: ask the reload again
    Kept,      // the user stayed on the leave prompt: the page stays as it was, loaded
    Restart,   // the process did not answer: end it, load the page anew
  };

  // A reload was asked. One asked while another is watched keeps that one's
  // deadline, so that asking again and again never puts the verdict off (a
  // load of the page's own watched then is watched as this reload); one
  // asked behind an open leave prompt is watched once the prompt is answered.
  void reload_asked(Clock::time_point now);
  // A load started: the process took the reload (or went elsewhere). The
  // old page is still there until the load commits. One that starts while no
  // reload is watched is the page's own, and is watched from `now`.
  void load_started(Clock::time_point now);
  // The load committed (the new page is in) or failed (nothing more comes
  // of it): the reload is over.
  void load_ended() { reset(); }
  // The load was cancelled, by another that replaces it or by a stop: a
  // reload is watched as one not taken yet; a load of the page's own is over.
  void load_cancelled();
  // The page asked the user whether to leave it.
  void leave_prompt_shown();
  // The page's process ended, whoever ended it, or the view goes: a reload it
  // had not taken went with it (the engine carries none to a new process),
  // and no verdict is given on it; the page is not loaded, and a "kept" would
  // show it as ready.
  void reset();

  // The page's process answered the question of that number at `now`. An
  // answer to an earlier question (asked before a load, a dialog or the end
  // of a process) says nothing of the page now, and is let go.
  void answered(std::uint64_t question, Clock::time_point now);

  // Judges the watched reload at `now`. `waiting_on_user`: a dialog of the
  // page is open. A verdict other than Watching, Ask and Again ends the watch;
  // Again starts a new one, a whole kWatch from `now`.
  Verdict check(Clock::time_point now, bool waiting_on_user);

  bool watching() const { return watching_; }
  // Whether the watched load is a reload that was asked, rather than a load
  // the page started itself.
  bool reloading() const { return watching_ && reload_; }
  // The number of the question that the last Ask asked.
  std::uint64_t question() const { return question_; }

 private:
  bool watching_ = false;
  bool reload_ = false;   // what is watched was asked as a reload
  bool started_ = false;  // a load started and has neither committed nor failed
  bool prompted_ = false;                         // the leave prompt answered this reload
  std::optional<Clock::time_point> prompt_gone_;  // when the prompt was first seen gone
  bool asking_ = false;                           // the question is out until deadline_
  std::optional<Clock::time_point> answer_;       // when the process answered it
  std::uint64_t question_ = 0;                    // the last one asked; never asked again
  Clock::time_point deadline_{};
};

}  // namespace vardeko_lib::webview
