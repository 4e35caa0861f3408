/*
 * Handles messages from service pages. Heartbeats turn straight into events. Notify messages are
 * counted in a fixed window per account, then clipped, and dropped if both title and body end up
 * empty. Their tags are kept only if they pass a character check. The windows in State persist
 * between calls; handle only appends events to the step it returns.
 */
#include "core/bridge/bridge.h"

#include "core/kernel/overloaded.h"

namespace vardeko_core::bridge {

namespace {

constexpr std::uint64_t kWindowMs = 10'000;
constexpr std::uint32_t kPerWindow = 10;
constexpr std::size_t kTitleLimit = 200;
constexpr std::size_t kBodyLimit = 500;
constexpr std::size_t kTagBytes = 64;

// A tag is the page script's own key; anything else it might carry is dropped.
std::optional<std::string> checked_tag(const std::optional<std::string>& tag) {
  // An empty tag passes, since the loop has nothing to reject.
  if (!tag || tag->size() > kTagBytes) return std::nullopt;
  for (char c : *tag) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return std::nullopt;
  }
  return tag;
}

// Counts a notify message in the account's fixed window; false when over the limit.
bool admit(Window& w, std::uint64_t now) {
  // A clock that went backwards counts as zero elapsed, so the message stays in the current
  // window.
  const std::uint64_t elapsed = now > w.start ? now - w.start : 0;
  if (elapsed < kWindowMs) {
    // Saturates so the count can never wrap back under the limit.
    if (w.count < UINT32_MAX) ++w.count;
    // The 10th call in a window gives count 10 and passes; the 11th gives 11 and is refused.
    return w.count <= kPerWindow;
  }
  // The new window starts at this message, which is its first.
  w.start = now;
  w.count = 1;
  return true;
}

}  // namespace

app::Step<Evt> handle(State& state, const Cmd& cmd, std::uint64_t now) {
  app::Step<Evt> step;
  const auto& page = std::get<cmd::Page>(cmd);
  std::visit(kernel::overloaded{
                 [&](const page::Heartbeat&) { step.events.push_back(evt::Heartbeat{page.id}); },
                 [&](const page::Notify& n) {
                   // A window is created only for a notify, and the message is counted before
                   // clipping, so blank messages still use up the quota.
                   auto it = state.windows.try_emplace(page.id, Window{now, 0}).first;
                   if (!admit(it->second, now)) return;
                   std::string title = clip(n.title, kTitleLimit);
                   std::string body = n.body ? clip(*n.body, kBodyLimit) : std::string();
                   if (title.empty() && body.empty()) return;
                   step.events.push_back(
                       evt::Notify{page.id, std::move(title), std::move(body), checked_tag(n.tag)});
                 },
             },
             page.msg);
  return step;
}

}  // namespace vardeko_core::bridge
