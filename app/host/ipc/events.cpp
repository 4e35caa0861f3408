/*
 * Keeps the pages' subscriptions in one map keyed by (web view, event) under a mutex, each key
 * holding its subscriptions in the order they were made. listen, unlisten and forget change the
 * map, while of hands out a copy of one key's list so delivery runs without the lock. fire_script
 * builds the call that hands one event to one page callback.
 */
#include "app/host/ipc/events.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/kernel/json.h"

namespace vardeko_lib::ipc {

std::uint32_t EventSubscriptions::listen(std::string_view webview, std::string_view event,
                                         std::uint32_t handler) {
  std::lock_guard lock(mutex_);
  // Numbers come from a single counter shared by every web view and event, starting at 1, so two
  // keys do not hand out the same number.
  std::uint32_t id = next_++;
  subs_[{std::string(webview), std::string(event)}].push_back({id, handler});
  return id;
}

void EventSubscriptions::unlisten(std::string_view webview, std::string_view event,
                                  std::uint32_t id) {
  std::lock_guard lock(mutex_);
  auto found = subs_.find(std::pair{std::string(webview), std::string(event)});
  if (found == subs_.end()) return;
  std::erase_if(found->second, [id](const Subscription& s) { return s.id == id; });
  // An emptied list is erased, so the map keeps no key without subscriptions.
  if (found->second.empty()) subs_.erase(found);
}

void EventSubscriptions::forget(std::string_view webview) {
  std::lock_guard lock(mutex_);
  // Compares only the web view half of each key, dropping all of that view's events in one pass.
  std::erase_if(subs_, [&](const auto& entry) { return entry.first.first == webview; });
}

std::vector<EventSubscriptions::Subscription> EventSubscriptions::of(std::string_view webview,
                                                                     std::string_view event) const {
  std::lock_guard lock(mutex_);
  auto found = subs_.find(std::pair{std::string(webview), std::string(event)});
  if (found == subs_.end()) return {};
  // Returned by value, so the caller can deliver while other threads subscribe or unsubscribe.
  return found->second;
}

std::string fire_script(std::uint32_t handler, std::string_view event, std::uint32_t id,
                        std::string_view payload) {
  // The event name goes through the JSON writer, so quotes in it come out escaped; the payload is
  // placed exactly as given.
  std::string body = fmt::format(R"({{"event":{},"id":{},"payload":{}}})",
                                 vardeko_core::kernel::dump(vardeko_core::kernel::Json(event)), id,
                                 payload);
  std::string out;
  out.reserve(body.size() + 40);
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body.compare(i, 3, "\xE2\x80\xA8") == 0) {
      out += "\\u2028";
      i += 2;
    } else if (body.compare(i, 3, "\xE2\x80\xA9") == 0) {
      out += "\\u2029";
      i += 2;
    } else {
      out += body[i];
    }
  }
  return fmt::format("window.__vardeko.fire({},{})", handler, out);
}

}  // namespace vardeko_lib::ipc
