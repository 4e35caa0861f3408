/*
 * Answers the pages' calls. It checks each call with the permission authority, handles event
 * subscription commands itself, and passes the rest to handle. Each of handle's four commands
 * reads its arguments through one helper, and those that need the actor fail until set_actor has
 * run. Every branch answers through the given Respond: dispatch answers from the actor's callback,
 * and the others answer before returning. page_message and ui_error also stand alone so they can
 * be called without the table.
 */
#include "app/host/ipc/ipc.h"

#include <uuid/uuid.h>

#include <fmt/format.h>

#include "app/host/logging/logger.h"
#include "core/app/ui_command.h"
#include "core/app/view.h"
#include "core/kernel/text.h"

namespace vardeko_lib::ipc {

namespace {

namespace app = vardeko_core::app;
namespace kernel = vardeko_core::kernel;

// Errors handed to the page are plain JSON strings.
Json text_error(std::string text) { return Json(std::move(text)); }

// The value under `key`, read by `reader`; the argument error otherwise.
template <class T, class F>
std::expected<T, Json> argument(const Call& call, std::string_view key, F reader) {
  // A non-object args value counts as a missing key. A dispatch without command gives "invalid
  // args `command` for command `dispatch`: command dispatch missing required key command".
  if (!call.args.is_object() || !call.args.contains(key))
    return std::unexpected(text_error(
        fmt::format("invalid args `{}` for command `{}`: command {} missing required key {}", key,
                    call.command, call.command, key)));
  // On a failed read, the reader's own error text follows the same prefix, such as the unknown
  // variant message for a bad command type.
  kernel::Read<T> read = reader(call.args[std::string(key)]);
  if (!read)
    return std::unexpected(text_error(
        fmt::format("invalid args `{}` for command `{}`: {}", key, call.command, read.error())));
  return std::move(*read);
}

Json missing_actor() { return text_error("state not managed: the actor is not running yet"); }

}  // namespace

kernel::Uuid random_uuid() {
  uuid_t raw;
  uuid_generate_random(raw);
  kernel::Uuid out;
  // Copies the bytes filled by libuuid's random generator into the kernel's UUID type as they
  // stand.
  std::copy(std::begin(raw), std::end(raw), out.begin());
  return out;
}

Ipc::Ipc(std::shared_ptr<permissions::Authority> authority, NewUuid new_uuid)
    : authority_(std::move(authority)), new_uuid_(std::move(new_uuid)) {}

void Ipc::set_actor(actor::Actor actor) {
  std::lock_guard lock(mutex_);
  actor_ = std::move(actor);
}

std::optional<actor::Actor> Ipc::actor() const {
  std::lock_guard lock(mutex_);
  return actor_;
}

void Ipc::invoke(Call call, Respond respond) {
  // The permission check comes before anything else; a refused call does
  // nothing and logs nothing.
  if (!authority_->allows(call.command, call.webview, call.page)) {
    respond(std::unexpected(text_error(permissions::Authority::refusal(call.command))));
    return;
  }

  if (call.command == "plugin:event|listen") {
    auto event = argument<std::string>(call, "event", kernel::read_string);
    // Returning respond's void result both answers and stops at the first argument that fails to
    // read.
    if (!event) return respond(std::unexpected(event.error()));
    auto handler = argument<std::uint32_t>(call, "handler", kernel::read_int<std::uint32_t>);
    if (!handler) return respond(std::unexpected(handler.error()));
    // The answer is the new subscription's number, which the page later sends back as eventId to
    // unlisten.
    return respond(Json(events_.listen(call.webview, *event, *handler)));
  }

  if (call.command == "plugin:event|unlisten") {
    auto event = argument<std::string>(call, "event", kernel::read_string);
    if (!event) return respond(std::unexpected(event.error()));
    auto id = argument<std::uint32_t>(call, "eventId", kernel::read_int<std::uint32_t>);
    if (!id) return respond(std::unexpected(id.error()));
    events_.unlisten(call.webview, *event, *id);
    return respond(Json(nullptr));
  }

  // Copied first, because call is moved into handle and its command could no longer be read for
  // the not-found error.
  std::string name = call.command;
  if (!handle(std::move(call), respond))
    // Granted but not ours: the permission table and this one disagree.
    respond(std::unexpected(text_error(fmt::format("command {} not found", name))));
}

bool Ipc::handle(Call call, Respond& respond) {
  // Answers and reports the call as handled in one step, so every branch below can end by
  // returning through it.
  auto answer = [&respond](Answer a) {
    respond(std::move(a));
    return true;
  };
  if (call.command == "dispatch") {
    auto actor = this->actor();
    if (!actor) return answer(std::unexpected(missing_actor()));
    // The command is read before any id is made, so a malformed dispatch uses no UUIDs.
    auto command = argument<app::UiCommand>(call, "command", app::UiCommand::from_command);
    if (!command) return answer(std::unexpected(command.error()));
    // Both ids are made for every call; only account creation uses them.
    auto id = kernel::AccountId::from_uuid(new_uuid_());
    kernel::ProfileId profile(new_uuid_());
    // The callback keeps its own copy of respond, because the reference parameter does not outlive
    // this call while the actor answers only after its turn. The answer is null for success, or
    // the AppError as JSON.
    actor->request(std::move(*command).into_command(std::move(id), profile),
                   [respond](std::expected<void, kernel::AppError> verdict) {
                     if (verdict)
                       respond(Json(nullptr));
                     else
                       respond(std::unexpected(kernel::to_json(verdict.error())));
                   });
    return true;
  }

  if (call.command == "snapshot") {
    auto actor = this->actor();
    if (!actor) return answer(std::unexpected(missing_actor()));
    // Answered at once from the actor's current view, without waiting for a turn.
    return answer(app::to_json(actor->snapshot()));
  }

  if (call.command == "page_message") {
    auto actor = this->actor();
    if (!actor) return answer(std::unexpected(missing_actor()));
    auto message = argument<vardeko_core::bridge::PageMessage>(
        call, "message", vardeko_core::bridge::read_page_message);
    if (!message) return answer(std::unexpected(message.error()));
    // The null answer means only that the message was posted to the actor, not that it has been
    // handled.
    page_message(*actor, call.webview, std::move(*message));
    return answer(Json(nullptr));
  }

  if (call.command == "ui_error") {
    auto message = argument<std::string>(call, "message", kernel::read_string);
    if (!message) return answer(std::unexpected(message.error()));
    ui_error(*message);
    return answer(Json(nullptr));
  }

  // The event commands and any unknown name end here; invoke turns this into "command … not
  // found".
  return false;
}

void page_message(const actor::Actor& actor, std::string_view webview,
                  vardeko_core::bridge::PageMessage message) {
  // Only labels that parse as an account's web view are accepted; any other label is dropped after
  // the warning.
  auto account = kernel::AccountId::from_webview_label(webview);
  if (!account) {
    logging::log(logging::Level::Warn, kTarget, "page_message from a non-account webview ignored");
    return;
  }
  // Sent without waiting; the actor handles it on a later turn.
  actor.inbox().send(vardeko_core::bridge::Cmd{
      vardeko_core::bridge::cmd::Page{std::move(*account), std::move(message)}});
}

void ui_error(std::string_view message) {
  // Cut by Unicode scalars, not bytes: a report of 3000 three-byte "ệ" keeps 2000 of them, which
  // is 6000 bytes.
  logging::log(logging::Level::Error, "ui", kernel::first_scalars(message, kUiErrorLimit));
}

}  // namespace vardeko_lib::ipc
