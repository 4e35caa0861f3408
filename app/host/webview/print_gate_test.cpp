#include "app/host/webview/print_gate.h"

#include <gtest/gtest.h>

namespace vardeko_lib::webview {
namespace {

using namespace std::chrono_literals;

// One view's requests in order: whether it is shown, whether a dialog is
// already open, whether the user pressed something in it just before.
TEST(PrintGate, OneDialogPerUserActionOnlyInAShownViewAndNeverTwo) {
  struct Step {
    bool shown, dialog_open, acted;
    PrintVerdict verdict;
  };
  const Step steps[] = {
      {false, false, false, PrintVerdict::Hidden},      // hidden: never, not even the first
      {false, false, true, PrintVerdict::Hidden},       // nor after a press
      {true, true, false, PrintVerdict::DialogOpen},    // another dialog is up
      {true, false, false, PrintVerdict::Open},         // a page may print once on its own
      {true, false, false, PrintVerdict::NoUserAction}, // and not again in a loop
      {true, false, false, PrintVerdict::NoUserAction},
      {true, true, true, PrintVerdict::DialogOpen},     // a press does not beat an open dialog
      {true, false, false, PrintVerdict::Open},         // that press still counts once
      {true, false, true, PrintVerdict::Open},          // a fresh press, a fresh dialog
      {true, false, false, PrintVerdict::NoUserAction},
  };
  PrintGate gate;
  int i = 0;
  for (const auto& s : steps) {
    if (s.acted) gate.user_acted();
    EXPECT_EQ(gate.ask(s.shown, s.dialog_open), s.verdict) << "step " << i;
    ++i;
  }
}

TEST(PrintGate, RefusalsAreLoggedOncePerBurst) {
  PrintGate gate;
  const auto t0 = PrintGate::Clock::time_point{} + 1h;
  struct Step {
    std::chrono::milliseconds at;
    bool logged;
  };
  // A page asking every second for a minute, then again after a pause.
  std::vector<Step> steps;
  for (int s = 0; s < 60; ++s) steps.push_back({std::chrono::seconds(s), s == 0});
  steps.push_back({59s + PrintGate::kBurstGap - 1ms, false});
  steps.push_back({59s + PrintGate::kBurstGap - 1ms + PrintGate::kBurstGap, true});
  for (const auto& s : steps) {
    EXPECT_EQ(gate.refusal_starts_burst(t0 + s.at), s.logged) << s.at.count() << " ms";
  }
}

}  // namespace
}  // namespace vardeko_lib::webview
