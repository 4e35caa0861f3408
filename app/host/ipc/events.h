#pragma once
// The pages' event subscriptions: a page subscribes a callback of its own
// (a number from the page-side callback table) to an event name, and the host
// delivers each event to every subscription of the receiving web view by
// calling the page's fire function with {event, id, payload}.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vardeko_lib::ipc {

class EventSubscriptions {
 public:
  struct Subscription {
    std::uint32_t id;       // the subscription's number, as "eventId"
    std::uint32_t handler;  // the page's callback number
  };

  // Returns the new subscription's number.
  std::uint32_t listen(std::string_view webview, std::string_view event, std::uint32_t handler);
  // Unknown numbers are ignored.
  void unlisten(std::string_view webview, std::string_view event, std::uint32_t id);
  // When a web view goes away, its subscriptions go with it.
  void forget(std::string_view webview);
  std::vector<Subscription> of(std::string_view webview, std::string_view event) const;

 private:
  mutable std::mutex mutex_;
  std::uint32_t next_ = 1;
  std::map<std::pair<std::string, std::string>, std::vector<Subscription>, std::less<>> subs_;
};

// The script that hands one event to a page callback:
// window.__vardeko.fire(handler, {"event":…,"id":…,"payload":…}).
// `payload` is compact JSON; U+2028 and U+2029 are escaped so that the text is
// valid script source in every engine. Nothing else is inserted unescaped.
std::string fire_script(std::uint32_t handler, std::string_view event, std::uint32_t id,
                        std::string_view payload);

}  // namespace vardeko_lib::ipc
