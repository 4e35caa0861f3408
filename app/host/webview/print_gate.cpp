/*
 * Maps each print verdict to its logged reason and judges requests in a fixed order: hidden, then
 * an open dialog, then the user's action, which only an Open verdict uses up.
 */
#include "app/host/webview/print_gate.h"

namespace vardeko_lib::webview {

std::string_view reason(PrintVerdict verdict) {
  switch (verdict) {
    case PrintVerdict::Open: return "";
    case PrintVerdict::Hidden: return "hidden";
    case PrintVerdict::DialogOpen: return "dialog open";
    case PrintVerdict::NoUserAction: return "no user action";
  }
  return "";
}

PrintVerdict PrintGate::ask(bool shown, bool dialog_open) {
  if (!shown) return PrintVerdict::Hidden;
  if (dialog_open) return PrintVerdict::DialogOpen;
  if (!armed_) return PrintVerdict::NoUserAction;
  armed_ = false;
  return PrintVerdict::Open;
}

bool PrintGate::refusal_starts_burst(Clock::time_point now) {
  // Each refusal restarts the gap, so a page asking every second stays one burst.
  const bool starts = !last_refusal_ || now - *last_refusal_ >= kBurstGap;
  last_refusal_ = now;
  return starts;
}

}  // namespace vardeko_lib::webview
