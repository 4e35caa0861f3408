/*
 * Implements the desktop's system services so that every call only writes a warning to the log,
 * and the calls the core waits on (store_secret, probe_proxy, authenticate, export_logs) also send
 * a failure result to the given inbox. A single atomic flag on the object means only the first
 * call to any of these services is logged, naming that service.
 */
#include "app/host/shell/absent_services.h"

#include "app/host/logging/logger.h"

namespace vardeko_lib::shell {

namespace {

namespace app = vardeko_core::app;
using vardeko_core::kernel::AppError;
using vardeko_core::kernel::ErrorCode;

constexpr std::string_view kTarget = "vardeko_lib::shell";

// Moves the result into the inbox, where the actor receives it as the outcome of the request.
void result(const actor::Inbox& inbox, app::EffectResult r) { inbox.send(std::move(r)); }

}  // namespace

void AbsentSystemServices::say(std::string_view service) {
  // exchange returns the previous value, so only the first caller on any thread sees false and
  // logs; later calls, even for other services, stay silent.
  if (!said_.exchange(true)) {
    logging::log(logging::Level::Warn, kTarget, "system services unavailable in this build",
                 {{"service", std::string(service)}});
  }
}

void AbsentSystemServices::notify(const vardeko_core::kernel::AccountId&, const std::string&,
                                  const std::string&, const std::string&,
                                  const std::optional<std::string>&) {
  say("notifications");
}

void AbsentSystemServices::store_secret(const vardeko_core::kernel::AccountId&,
                                        const std::optional<std::string>&, actor::Inbox inbox) {
  say("keychain");
  // PersistFailed with StorageFailed tells the core the password was not stored.
  result(inbox, app::result::PersistFailed{
                    AppError(ErrorCode::StorageFailed, "the keychain is not part of this build")});
}

void AbsentSystemServices::probe_proxy(const vardeko_core::kernel::AccountId& account,
                                       const vardeko_core::accounts::Proxy&, actor::Inbox inbox) {
  say("proxy probe");
  // The result carries the account, so the core can match it to the probe it started.
  result(inbox, app::result::ProxyProbed{
                    account, app::ProbeResult{app::probe::Failed{
                                 "proxy probes are not part of this build"}}});
}

void AbsentSystemServices::set_autostart(bool) { say("launch at login"); }

void AbsentSystemServices::authenticate(actor::Inbox inbox) {
  say("authentication");
  // Answers false: the request is reported as not authenticated.
  result(inbox, app::result::Authenticated{false});
}

void AbsentSystemServices::open_log_folder() { say("opener"); }

void AbsentSystemServices::export_logs(actor::Inbox inbox) {
  say("log export");
  result(inbox, app::result::LogsExported{std::unexpected(
                    AppError(ErrorCode::Internal, "log export is not part of this build"))});
}

// Only logs; nothing is sent to the inbox.
void AbsentSystemServices::set_global_shortcut(const std::optional<std::string>&, actor::Inbox) {
  say("global shortcut");
}

}  // namespace vardeko_lib::shell
