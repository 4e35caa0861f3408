/*
 * Checks one posted message, reads its "cmd" and "args" into an ipc::Call tagged with the view's
 * label and page address, and answers any failure at once through `respond`. A good call goes to
 * the installed handler, or waits in `waiting_` until `open` installs one and replays the waiting
 * calls in arrival order.
 */
#include "app/host/shell/ipc_router.h"

#include "app/host/logging/logger.h"

namespace vardeko_lib::shell {

namespace {
namespace kernel = vardeko_core::kernel;
constexpr std::string_view kTarget = "vardeko_lib::ipc";
}  // namespace

void IpcRouter::receive(std::string_view label, std::string_view page_address,
                        std::string_view message, ipc::Respond respond,
                        std::size_t max_bytes) {
  // The size check comes before parsing, so an oversized message is never parsed at all. A message
  // of exactly `max_bytes` passes.
  if (message.size() > max_bytes) {
    respond(std::unexpected(kernel::Json("invalid IPC message: too large")));
    return;
  }
  ipc::Call call{{}, kernel::Json::object(), std::string(label), std::string(page_address)};
  // The parse uses its default handling of keys given twice, which refuses the message.
  auto parsed = kernel::parse(message, 64);
  if (!parsed) {
    respond(std::unexpected(kernel::Json("invalid IPC message: " + parsed.error())));
    return;
  }
  kernel::Json args = kernel::Json::object();
  auto failure = kernel::read_record(
      *parsed, {.expecting = "an IPC message", .allow_array = false},
      {kernel::required("cmd", call.command, kernel::read_string),
       kernel::defaulted("args", args,
                         [](const kernel::Json& j) -> kernel::Read<kernel::Json> { return j; })});
  if (failure) {
    respond(std::unexpected(kernel::Json("invalid IPC message: " + *failure)));
    return;
  }
  // Missing or null args both reach the handler as an empty object, so
  // {"cmd":"ui_error","args":null} arrives with args {}.
  call.args = args.is_null() ? kernel::Json::object() : std::move(args);
  // Off unless asked for: the whole-application benchmark times the front
  // end's first call by it.
  if (logging::enabled(logging::Level::Trace, kTarget)) {
    logging::log(logging::Level::Trace, kTarget, "ipc call",
                 {{"command", call.command}, {"webview", call.webview}});
  }
  // Before `open` there is no handler, so the call and its responder are kept in `waiting_`.
  if (!handler_) {
    waiting_.emplace_back(std::move(call), std::move(respond));
    return;
  }
  handler_(std::move(call), std::move(respond));
}

void IpcRouter::open(Handler handler) {
  // The handler is set before the replay, so a call received during the replay goes straight to it
  // rather than into `waiting_`.
  handler_ = std::move(handler);
  auto waiting = std::move(waiting_);
  // A moved-from vector is valid but in an unspecified state, so it is cleared to leave it empty.
  waiting_.clear();
  for (auto& [call, respond] : waiting) handler_(std::move(call), std::move(respond));
}

}  // namespace vardeko_lib::shell
