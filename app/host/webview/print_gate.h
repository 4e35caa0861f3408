#pragma once
// Whether a page's print request may open the print dialog. The dialog is
// modal over the whole application, so a page must not be able to raise it
// from an account the user is not looking at, nor raise it again and again:
// only a shown view may open one, one dialog at a time in the whole
// application, and a view opens one dialog per action of the user in it (its
// first request needs none, so a page may print once on its own). Refusals
// are logged once per burst: a page that asks every second is one line.
#include <chrono>
#include <optional>
#include <string_view>

namespace vardeko_lib::webview {

enum class PrintVerdict { Open, Hidden, DialogOpen, NoUserAction };

// "hidden", "dialog open", "no user action"; empty for Open.
std::string_view reason(PrintVerdict verdict);

class PrintGate {
 public:
  using Clock = std::chrono::steady_clock;
  // Refusals closer together than this are one burst.
  static constexpr std::chrono::seconds kBurstGap{10};

  // A key or button pressed in the view: its next request may open a dialog.
  void user_acted() { armed_ = true; }

  // Judges one request. An Open verdict uses up the user's action.
  PrintVerdict ask(bool shown, bool dialog_open);

  // Notes a refusal at `now`; true when it starts a burst and so is logged.
  bool refusal_starts_burst(Clock::time_point now);

 private:
  bool armed_ = true;
  std::optional<Clock::time_point> last_refusal_;
};

}  // namespace vardeko_lib::webview
