#include "app/host/webview/reload_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vardeko_lib::webview {
namespace {

using V = ReloadGuard::Verdict;

// What the view sees, at a time in seconds after the first reload. A check
// carries what the engine says of the process and whether a dialog of the
// page is open, and the verdict it must give.
struct Step {
  enum Kind { Ask, LoadStarted, LeavePrompt, ProcessEnded, Check } kind;
  double at = 0;
  bool answering = true;
  bool waiting = false;
  V verdict = V::Idle;
};
Step ask(double at) { return {Step::Ask, at}; }
Step load(double at) { return {Step::LoadStarted, at}; }
Step prompt(double at) { return {Step::LeavePrompt, at}; }
Step ended(double at) { return {Step::ProcessEnded, at}; }
Step check(double at, bool answering, bool waiting, V verdict) {
  return {Step::Check, at, answering, waiting, verdict};
}

struct Case {
  std::string name;
  std::vector<Step> steps;
};

TEST(ReloadGuard, EndsOnlyAProcessStillNotAnsweringAtTheEndOfTheWatch) {
  const bool yes = true, no = false;
  const std::vector<Case> cases = {
      {"a page stuck in a loop",
       {ask(0), check(3, no, no, V::Watching), check(9.9, no, no, V::Watching),
        check(10, no, no, V::Restart), check(11, no, no, V::Idle)}},
      {"a page busy for 6 s, then taking the reload",
       {ask(0), check(3, no, no, V::Watching), check(6, yes, no, V::Watching), load(6.1),
        check(10, yes, no, V::Idle)}},
      {"a page busy past the watch",
       {ask(0), check(3, no, no, V::Watching), check(10, no, no, V::Restart)}},
      {"the engine's guess already made when the reload is asked",
       {ask(0), check(0.5, no, no, V::Watching), check(5, yes, no, V::Watching), load(5.1),
        check(12, yes, no, V::Idle)}},
      {"a reload that the process took without a load",
       {ask(0), check(10, yes, no, V::Kept), check(11, yes, no, V::Idle)}},
      {"asking again does not put the verdict off",
       {ask(0), ask(8), ask(9.5), check(10, no, no, V::Restart)}},
      {"an alert open for a minute, then answered, then the reload taken",
       {ask(0), check(3, no, yes, V::Watching), check(60, no, yes, V::Watching),
        check(61, yes, no, V::Watching), load(61.1), check(75, yes, no, V::Idle)}},
      {"an alert answered, then the page stuck: judged a whole watch after the answer",
       {ask(0), check(30, no, yes, V::Watching), check(35, no, no, V::Watching),
        check(39.9, no, no, V::Watching), check(40, no, no, V::Restart)}},
      {"the print dialog open past the watch",
       {ask(0), check(5, no, yes, V::Watching), check(600, no, yes, V::Watching),
        check(601, yes, no, V::Watching), load(601.5)}},
      {"the leave prompt, and the user leaves",
       {ask(0), prompt(0.1), check(15, yes, yes, V::Watching), load(15.1),
        check(16, yes, no, V::Idle)}},
      {"the leave prompt, and the load after \"leave\" starts just after the prompt goes",
       {ask(0), prompt(0.1), check(15, yes, yes, V::Watching), check(15.5, yes, no, V::Watching),
        load(15.512), check(16, yes, no, V::Idle), check(17, yes, no, V::Idle)}},
      {"the leave prompt, and the user stays",
       {ask(0), prompt(0.1), check(15, yes, yes, V::Watching), check(15.5, yes, no, V::Watching),
        check(16.4, yes, no, V::Watching), check(16.5, yes, no, V::Kept),
        check(17, yes, no, V::Idle)}},
      {"stay, then the page stuck: the next reload recovers it",
       {ask(0), prompt(0.1), check(2, yes, no, V::Watching), check(3, yes, no, V::Kept), ask(30),
        check(33, no, no, V::Watching), check(40, no, no, V::Restart)}},
      {"a reload asked behind the open prompt, then stay, then the page stuck",
       {ask(0), prompt(0.1), check(5, yes, yes, V::Watching), ask(6),
        check(8, no, yes, V::Watching), check(8.5, no, no, V::Watching),
        check(17.9, no, no, V::Watching), check(18, no, no, V::Restart)}},
      {"a reload asked behind the open prompt, then stay, and the page asks again",
       {ask(0), prompt(0.1), ask(6), check(8, yes, yes, V::Watching), prompt(9),
        check(9.5, yes, yes, V::Watching), check(12, yes, no, V::Watching),
        check(13, yes, no, V::Kept)}},
      {"a leave prompt of the page's own navigation is no reload's",
       {prompt(0), check(1, no, yes, V::Idle), check(20, no, no, V::Idle)}},
      // The engine reads a process that has ended as answering, at once.
      {"the process ends 1 s after the reload: no verdict, loaded or not",
       {ask(0), ended(1), check(1.5, yes, no, V::Idle), check(10, yes, no, V::Idle)}},
      {"the process ends 5 s after the reload, while it did not answer",
       {ask(0), check(3, no, no, V::Watching), ended(5), check(5.5, yes, no, V::Idle),
        check(10, yes, no, V::Idle)}},
      {"the process ends with the leave prompt open",
       {ask(0), prompt(0.1), check(2, yes, yes, V::Watching), ended(3),
        check(3.5, yes, no, V::Idle), check(5, yes, no, V::Idle)}},
      {"a reload after the process ended is watched from its own ask",
       {ask(0), ended(2), ask(20), check(29.9, no, no, V::Watching),
        check(30, no, no, V::Restart)}},
  };
  for (const auto& c : cases) {
    ReloadGuard guard;
    const ReloadGuard::Clock::time_point t0{std::chrono::hours(1)};
    int i = 0;
    for (const auto& s : c.steps) {
      const auto at = t0 + std::chrono::duration_cast<ReloadGuard::Clock::duration>(
                               std::chrono::duration<double>(s.at));
      switch (s.kind) {
        case Step::Ask:
          guard.reload_asked(at);
          break;
        case Step::LoadStarted:
          guard.load_started();
          break;
        case Step::LeavePrompt:
          guard.leave_prompt_shown();
          break;
        case Step::ProcessEnded:
          guard.reset();
          break;
        case Step::Check:
          EXPECT_EQ(guard.check(at, s.answering, s.waiting), s.verdict)
              << c.name << ", step " << i << " at " << s.at << " s";
          break;
      }
      ++i;
    }
  }
}

}  // namespace
}  // namespace vardeko_lib::webview
