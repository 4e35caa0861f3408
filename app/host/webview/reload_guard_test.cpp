/*
 * Drives a ReloadGuard through scripted timelines of reload requests, load events, page dialogs,
 * answers and process ends, and checks the verdict it gives at chosen times. Each case gets a
 * fresh guard and feeds its steps, in the order listed, to the matching guard method. A step's
 * time is an offset in seconds from a fixed start. Committed and failed loads both go to
 * load_ended, and a process end goes to reset. Each Ask verdict records the guard's question at
 * that moment, so later Answer steps can name the question they reply to.
 */
#include "app/host/webview/reload_guard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vardeko_lib::webview {
namespace {

using V = ReloadGuard::Verdict;

// What the view sees, at a time in seconds after the first reload (or the
// first load, when the page started it itself). A check
// carries whether a dialog of the page is open, and the verdict it must give.
// An answer answers the question of the last Ask, or of the Ask it counts
// (1: the first of the case).
struct Step {
  // Ask is a reload request from the host. Every kind but Check only feeds the guard, and Check is
  // the only kind that compares a verdict.
  enum Kind {
    Ask,
    LoadStarted,
    Committed,
    LoadFailed,
    Cancelled,
    LeavePrompt,
    ProcessEnded,
    Answer,
    Check
  } kind;
  // Offset from the case's start; the loop converts it to the guard clock's duration, so fractions
  // such as 10.002 keep as much precision as that duration holds.
  double at = 0;
  // Read only by Check, which passes it to the guard as the dialog-open flag.
  bool waiting = false;
  // Read only by Check as the expected verdict; it stays Idle for every other kind.
  V verdict = V::Idle;
  // Read only by Answer: 0 picks the most recently recorded question, n > 0 the n-th. With two
  // questions recorded, 1 picks the older one.
  int which = 0;
};
// Brace initialisation leaves waiting, verdict and which at their defaults, so only answer and
// check set any of them.
Step ask(double at) { return {Step::Ask, at}; }
Step load(double at) { return {Step::LoadStarted, at}; }
Step commit(double at) { return {Step::Committed, at}; }
Step fail(double at) { return {Step::LoadFailed, at}; }
Step cancel(double at) { return {Step::Cancelled, at}; }
Step prompt(double at) { return {Step::LeavePrompt, at}; }
Step ended(double at) { return {Step::ProcessEnded, at}; }
Step answer(double at, int which = 0) { return {Step::Answer, at, false, V::Idle, which}; }
Step check(double at, bool waiting, V verdict) { return {Step::Check, at, waiting, verdict}; }

// The name is printed with every failed expectation and every aborted Answer step, so a failure
// can be traced to its timeline.
struct Case {
  std::string name;
  std::vector<Step> steps;
};

// The cases expect a watch of 10 s and then 3 s for an answer. In the first case the reload is
// asked at 0, the check at 9.9 is still Watching, 10 gives Ask, 12.9 is Watching again, 13 gives
// Restart, and 14 is Idle.
TEST(ReloadGuard, EndsOnlyAProcessThatDoesNotAnswerAtTheEndOfTheWatch) {
  // Named flags for the waiting argument of check, so each row reads as dialog open or not.
  const bool yes = true, no = false;
  // An answer that no load follows gives Again one second later, and a new watch starts from
  // there. In the fifth case the answer comes at 10.5 and Again at 11.5, then Ask at 21.5 and
  // Restart at 24.5. A leave prompt that the user stays on gives Kept one second after the first
  // check that sees it closed: closed at 15.5, Kept at 16.5.
  const std::vector<Case> cases = {
      {"a page stuck in a loop",
       {ask(0), check(3, no, V::Watching), check(9.9, no, V::Watching), check(10, no, V::Ask),
        check(12.9, no, V::Watching), check(13, no, V::Restart), check(14, no, V::Idle)}},
      {"a page busy for 6 s, then taking the reload",
       {ask(0), check(3, no, V::Watching), check(6, no, V::Watching), load(6.1), commit(6.3),
        check(10, no, V::Idle)}},
      {"a page busy past the watch and the question's time",
       {ask(0), check(3, no, V::Watching), check(10, no, V::Ask), check(13, no, V::Restart)}},
      {"a page busy past the watch, taking the reload before it answers",
       {ask(0), check(10, no, V::Ask), load(11.2), answer(11.21), check(11.5, no, V::Watching),
        commit(11.8), check(14, no, V::Idle)}},
      // Busy past the watch, it answers after its long task, and then hangs in
      // the reload (its leave handler) or in a timer the task queued.
      {"an answer that no load follows: asked again, watched anew, ended unanswered",
       {ask(0), check(10, no, V::Ask), answer(10.5), check(11, no, V::Watching),
        check(11.5, no, V::Again), check(12, no, V::Watching), check(21.4, no, V::Watching),
        check(21.5, no, V::Ask), check(24.4, no, V::Watching), check(24.5, no, V::Restart),
        check(25, no, V::Idle)}},
      {"an answer that no load follows, then the reload taken",
       {ask(0), check(10, no, V::Ask), answer(10.01), check(11.1, no, V::Again), load(13),
        commit(13.5), check(14, no, V::Idle), check(30, no, V::Idle)}},
      {"answered in two rounds, then the reload taken",
       {ask(0), check(10, no, V::Ask), answer(10.01), check(11.1, no, V::Again),
        check(21.1, no, V::Ask), answer(21.2), check(22.2, no, V::Again), load(23), commit(23.2),
        check(40, no, V::Idle)}},
      {"the first round's answer, late in the second, is let go",
       {ask(0), check(10, no, V::Ask), answer(10.01), check(11.1, no, V::Again),
        check(21.1, no, V::Ask), answer(22, 1), check(24.1, no, V::Restart)}},
      {"an answer just before the load of the reload it took",
       {ask(0), check(10, no, V::Ask), answer(10.002), check(10.5, no, V::Watching), load(10.6),
        check(11.5, no, V::Watching), commit(12), check(12.5, no, V::Idle)}},
      {"asking again does not put the verdict off",
       {ask(0), ask(8), ask(9.5), check(10, no, V::Ask), ask(11), check(13, no, V::Restart)}},
      {"an alert open for a minute, then answered, then the reload taken",
       {ask(0), check(3, yes, V::Watching), check(60, yes, V::Watching), check(61, no, V::Watching),
        load(61.1), commit(61.3), check(75, no, V::Idle)}},
      {"an alert answered, then the page stuck: judged a whole watch after the answer",
       {ask(0), check(30, yes, V::Watching), check(35, no, V::Watching),
        check(39.9, no, V::Watching), check(40, no, V::Ask), check(43, no, V::Restart)}},
      {"a dialog while the question is out: asked anew a whole watch after it",
       {ask(0), check(10, no, V::Ask), check(11, yes, V::Watching), answer(11.5),
        check(12, no, V::Watching), check(20.9, no, V::Watching), check(21, no, V::Ask),
        check(24, no, V::Restart)}},
      {"an answer to the question of an earlier reload is let go",
       {ask(0), check(10, no, V::Ask), load(10.5), commit(10.7), ask(20), check(30, no, V::Ask),
        answer(30.5, 1), check(33, no, V::Restart)}},
      {"the print dialog open past the watch",
       {ask(0), check(5, yes, V::Watching), check(600, yes, V::Watching),
        check(601, no, V::Watching), load(601.5)}},
      {"the leave prompt, and the user leaves",
       {ask(0), prompt(0.1), check(15, yes, V::Watching), load(15.1), commit(15.3),
        check(16, no, V::Idle)}},
      {"the leave prompt, and the load after \"leave\" starts just after the prompt goes",
       {ask(0), prompt(0.1), check(15, yes, V::Watching), check(15.5, no, V::Watching),
        load(15.512), commit(15.6), check(16, no, V::Idle), check(17, no, V::Idle)}},
      {"the leave prompt, and the user stays",
       {ask(0), prompt(0.1), check(15, yes, V::Watching), check(15.5, no, V::Watching),
        check(16.4, no, V::Watching), check(16.5, no, V::Kept), check(17, no, V::Idle)}},
      {"stay, then the page stuck: the next reload recovers it",
       {ask(0), prompt(0.1), check(2, no, V::Watching), check(3, no, V::Kept), ask(30),
        check(33, no, V::Watching), check(40, no, V::Ask), check(43, no, V::Restart)}},
      {"a reload asked behind the open prompt, then stay, then the page stuck",
       {ask(0), prompt(0.1), check(5, yes, V::Watching), ask(6), check(8, yes, V::Watching),
        check(8.5, no, V::Watching), check(17.9, no, V::Watching), check(18, no, V::Ask),
        check(21, no, V::Restart)}},
      {"a reload asked behind the open prompt, then stay, and the page asks again",
       {ask(0), prompt(0.1), ask(6), check(8, yes, V::Watching), prompt(9),
        check(9.5, yes, V::Watching), check(12, no, V::Watching), check(13, no, V::Kept)}},
      {"the leave prompt while the question is out: the user's answer decides",
       {ask(0), check(10, no, V::Ask), prompt(10.2), check(10.5, yes, V::Watching), answer(10.6),
        check(20, no, V::Watching), check(21, no, V::Kept)}},
      // The load has started, and the old page runs its unload and pagehide
      // handlers, and the tasks it had queued, until the new page commits.
      {"the old page hangs in its unload handler once the load started",
       {ask(0), load(0.05), check(9.9, no, V::Watching), check(10, no, V::Ask),
        check(12.9, no, V::Watching), check(13, no, V::Restart), check(14, no, V::Idle)}},
      {"the load starts late, then the old page hangs",
       {ask(0), check(6, no, V::Watching), load(6.8), check(10, no, V::Ask),
        check(13, no, V::Restart)}},
      {"a slow server: the process answers round after round and is never ended",
       {ask(0), load(0.1), check(10, no, V::Ask), answer(10.01), check(10.5, no, V::Watching),
        check(20.4, no, V::Watching), check(20.5, no, V::Ask), answer(20.6),
        check(21.7, no, V::Watching), check(30.4, no, V::Watching), commit(30.45),
        check(40, no, V::Idle)}},
      {"a slow server, then the old page hangs when the new one arrives",
       {ask(0), load(0.1), check(10, no, V::Ask), answer(10.01), check(10.5, no, V::Watching),
        check(20.5, no, V::Ask), check(23.4, no, V::Watching), check(23.5, no, V::Restart)}},
      {"an answer just before the load started: a new round, the reload not asked again",
       {ask(0), check(10, no, V::Ask), answer(10.2), load(10.4), check(11.5, no, V::Watching),
        check(21.4, no, V::Watching), check(21.5, no, V::Ask), check(24.5, no, V::Restart)}},
      {"the load fails: nothing is left to judge",
       {ask(0), load(0.1), fail(2), check(10, no, V::Idle), check(20, no, V::Idle)}},
      {"a load replaced by another is still watched",
       {ask(0), load(0.1), cancel(1), load(1.1), check(10, no, V::Ask), check(13, no, V::Restart)}},
      {"a load stopped before it committed: watched as a reload not taken",
       {ask(0), load(0.1), cancel(1), check(10, no, V::Ask), answer(10.1),
        check(11.2, no, V::Again)}},
      {"a leave prompt of the page's own navigation is no reload's",
       {prompt(0), check(1, yes, V::Idle), check(20, no, V::Idle)}},
      {"the process ends 1 s after the reload: no verdict, loaded or not",
       {ask(0), ended(1), check(1.5, no, V::Idle), check(10, no, V::Idle)}},
      {"the process ends 5 s after the reload",
       {ask(0), check(3, no, V::Watching), ended(5), check(5.5, no, V::Idle),
        check(10, no, V::Idle)}},
      {"the process ends while the question is out: no verdict, answered or not",
       {ask(0), check(10, no, V::Ask), ended(11), answer(11.001), check(11.5, no, V::Idle),
        check(14, no, V::Idle)}},
      {"the process ends with the leave prompt open",
       {ask(0), prompt(0.1), check(2, yes, V::Watching), ended(3), check(3.5, no, V::Idle),
        check(5, no, V::Idle)}},
      {"a reload after the process ended is watched from its own ask",
       {ask(0), ended(2), ask(20), check(29.9, no, V::Watching), check(30, no, V::Ask),
        check(33, no, V::Restart)}},
      // A load the page started itself (a link, a script setting its address):
      // its old page hangs in its handlers as under a reload.
      {"the page's own load, hung after its start",
       {load(0), check(9.9, no, V::Watching), check(10, no, V::Ask), check(12.9, no, V::Watching),
        check(13, no, V::Restart), check(14, no, V::Idle)}},
      {"the page's own load to a slow server: answered round after round, never asked again",
       {load(0), check(10, no, V::Ask), answer(10.01), check(10.5, no, V::Watching),
        check(11.6, no, V::Watching), check(20.4, no, V::Watching), check(20.5, no, V::Ask),
        answer(20.6), check(21.7, no, V::Watching), check(30.4, no, V::Watching), commit(30.45),
        check(40, no, V::Idle)}},
      {"the page's own load committed", {load(0), commit(0.4), check(10, no, V::Idle)}},
      {"the page's own load failed", {load(0), fail(3), check(10, no, V::Idle)}},
      {"the page's own load stopped: nothing is left to judge",
       {load(0), cancel(1), check(10, no, V::Idle), check(13, no, V::Idle)}},
      {"the page's own load replaced by another of its own: watched from the new one's start",
       {load(0), cancel(5), load(5.01), check(10, no, V::Watching), check(15.01, no, V::Ask),
        check(18.01, no, V::Restart)}},
      {"a reload asked over the page's own load keeps its deadline and is a reload from then on",
       {load(0), ask(5), cancel(5.1), check(10, no, V::Ask), answer(10.1),
        check(11.2, no, V::Again)}},
      {"a leave prompt while the page's own load is watched is a dialog of the page's",
       {load(0), prompt(2), check(3, yes, V::Watching), check(8, no, V::Watching),
        check(9, no, V::Watching), check(13, no, V::Ask), check(16, no, V::Restart)}},
      {"the process ends under the page's own load",
       {load(0), ended(2), check(10, no, V::Idle), check(13, no, V::Idle)}},
  };
  // A fresh guard for each case, so no watch, question or prompt carries over from one timeline to
  // the next.
  for (const auto& c : cases) {
    ReloadGuard guard;
    // Every step time is added to this point, which lies an hour after the clock's epoch.
    const ReloadGuard::Clock::time_point t0{std::chrono::hours(1)};
    std::vector<std::uint64_t> questions;  // those the Asks asked, in order
    // Counts steps of the current case only, for the failure messages.
    int i = 0;
    for (const auto& s : c.steps) {
      // duration_cast truncates toward zero when the clock's duration is coarser than the double's
      // fraction.
      const auto at = t0 + std::chrono::duration_cast<ReloadGuard::Clock::duration>(
                               std::chrono::duration<double>(s.at));
      switch (s.kind) {
        case Step::Ask:
          guard.reload_asked(at);
          break;
        case Step::LoadStarted:
          guard.load_started(at);
          break;
        case Step::Committed:
        // The guard is not told whether the load committed or failed; both end it, and the cases
        // expect Idle after either.
        case Step::LoadFailed:
          guard.load_ended();
          break;
        case Step::Cancelled:
          guard.load_cancelled();
          break;
        case Step::LeavePrompt:
          guard.leave_prompt_shown();
          break;
        case Step::ProcessEnded:
          // A process end is modelled as a full reset of the guard.
          guard.reset();
          break;
        case Step::Answer:
          // ASSERT returns from the whole TEST body, so an Answer step before any Ask verdict
          // stops every case still left in the table.
          ASSERT_FALSE(questions.empty()) << c.name << ", step " << i;
          // questions.at throws std::out_of_range when which is greater than the number of
          // questions recorded so far.
          guard.answered(s.which > 0 ? questions.at(s.which - 1) : questions.back(), at);
          break;
        case Step::Check: {
          const V verdict = guard.check(at, s.waiting);
          // EXPECT lets the case go on after a wrong verdict, so one run reports every mismatch of
          // the timeline.
          EXPECT_EQ(verdict, s.verdict) << c.name << ", step " << i << " at " << s.at << " s";
          // Only Ask verdicts add a question, so the indices count the guard's questions, not
          // reload requests. In the earlier-reload case, the Ask at 10 is question 1 and the Ask
          // at 30 is question 2. answer(30.5, 1) replies to the first, and the case expects
          // Restart at 33.
          if (verdict == V::Ask) questions.push_back(guard.question());
          break;
        }
      }
      ++i;
    }
  }
}

}  // namespace
}  // namespace vardeko_lib::webview
