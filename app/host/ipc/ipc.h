#pragma once
// The host side of the pages' calls. Every call is checked against the
// permission table before anything else; then the command table runs:
//
//   "dispatch"      {command: front-end command}  → null, or the AppError
//   "snapshot"      {}                            → the whole view
//   "page_message"  {message: page message}       → null
//   "ui_error"      {message: text}               → null
//   "plugin:event|listen"   {event, handler}      → the subscription's number
//   "plugin:event|unlisten" {event, eventId}      → null
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/host/actor/actor.h"
#include "app/host/context/permissions.h"
#include "app/host/ipc/events.h"
#include "core/bridge/types.h"
#include "core/kernel/id.h"
#include "core/kernel/json.h"

namespace vardeko_lib::ipc {

using vardeko_core::kernel::Json;

inline constexpr std::string_view kTarget = "vardeko_lib::ipc";
// A front-end error report is cut to this many characters.
inline constexpr std::size_t kUiErrorLimit = 2000;

struct Call {
  std::string command;
  Json args;            // an object keyed by argument name
  std::string webview;  // the calling web view's label
  // Where the call was made: a service page's calling document's origin
  // ("null" when opaque), the front end's main-frame address.
  std::string page;
};

// A value for the page's promise, or the value it is rejected with.
using Answer = std::expected<Json, Json>;
// May be called on any thread (a dispatch answers from the actor's task);
// the transport brings the answer to the page.
using Respond = std::function<void(Answer)>;

// A fresh random (version 4) UUID.
using NewUuid = std::function<vardeko_core::kernel::Uuid()>;
vardeko_core::kernel::Uuid random_uuid();

class Ipc {
 public:
  explicit Ipc(std::shared_ptr<permissions::Authority> authority,
               NewUuid new_uuid = random_uuid);

  // The actor, once setup has started it; calls that need it fail until then.
  void set_actor(actor::Actor actor);

  // On the main thread, where the transport delivers calls: the permission
  // check, then the event subscription commands, then `handle`. Answers
  // exactly once: before returning, except "dispatch", which answers when the
  // actor has run its turn.
  void invoke(Call call, Respond respond);

  // The host's own four commands, for a call that has passed the permission
  // check. False, with `respond` untouched, for any other name. A dispatch
  // reaches the actor before this returns, so the front end's commands keep
  // the order in which it sent them.
  bool handle(Call call, Respond& respond);

  EventSubscriptions& events() { return events_; }

 private:
  std::optional<actor::Actor> actor() const;

  std::shared_ptr<permissions::Authority> authority_;
  NewUuid new_uuid_;
  EventSubscriptions events_;
  mutable std::mutex mutex_;
  std::optional<actor::Actor> actor_;
};

// Posts the page's message as the bridge command of the account behind the
// calling web view; a web view that names no account gets a warning.
void page_message(const actor::Actor& actor, std::string_view webview,
                  vardeko_core::bridge::PageMessage message);

// Logs the front end's report at ERROR under the target "ui", cut to its first
// kUiErrorLimit characters (control characters escaped by the log line).
void ui_error(std::string_view message);

}  // namespace vardeko_lib::ipc
