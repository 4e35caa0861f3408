/*
 * Carries out the side effects the app's actor asks for, on platform services held in deps_:
 * notifications and their clicks, the global shortcut, autostart, keychain writes and reads,
 * authentication, proxy probes and log export. Results the actor needs come back as a Command sent
 * to its Inbox, often from another thread; others are only logged. Two shared blocks outlive the
 * object in callbacks: life_, whose alive flag stop clears so a late keychain answer starts no
 * probe, and writes_, which numbers keychain writes per account.
 */
#include "app/host/system/services.h"

#include <glib.h>

#include <memory>

#include "app/host/logging/logger.h"
#include "core/kernel/text.h"

namespace vardeko_lib::system {

namespace {

namespace app = vardeko_core::app;
namespace result = vardeko_core::app::result;
using logging::Level;
using vardeko_core::kernel::ErrorCode;

constexpr std::string_view kTarget = "vardeko_lib::system";
// An answer longer than this is refused as not an address; its content is not otherwise checked.
constexpr std::size_t kMaxAddressBytes = 64;

void post_result(const actor::Inbox& inbox, app::EffectResult outcome) {
  inbox.send(app::Command{std::move(outcome)});
}

// Text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view text) {
  std::unique_ptr<gchar, decltype(&g_free)> valid(
      g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())), &g_free);
  return std::string(valid.get());
}

}  // namespace

// Title and body joined for the notification's body: ("Update", "ready") gives "Update: ready",
// and an empty side gives the other alone.
std::string notification_body(std::string_view title, std::string_view body) {
  if (title.empty()) return std::string(body);
  if (body.empty()) return std::string(title);
  std::string out(title);
  out += ": ";
  out += body;
  return out;
}

ProbeResult probe_answer(std::string_view answer) {
  // Made valid before trimming; an answer of only whitespace trims to empty and becomes Failed, as
  // does one of 65 bytes or more.
  std::string address = vardeko_core::kernel::trimmed(valid_utf8(answer));
  if (address.empty() || address.size() > kMaxAddressBytes)
    return app::probe::Failed{"unexpected answer"};
  return app::probe::Ip{std::move(address)};
}

std::string archive_name(desktop::TimePoint now) {
  // The name holds whole seconds since the epoch: 12345 ms gives Vardeko-nhat-ky-12.zip.
  return "Vardeko-nhat-ky-" + std::to_string(desktop::epoch_millis(now) / 1000) + ".zip";
}

Services::~Services() { stop(); }

// Taken under the mutex that probe_proxy's request holds while it spawns, so after stop returns no
// new probe starts.
void Services::stop() {
  std::lock_guard lock(life_->mutex);
  life_->alive = false;
}

void Services::notify(const AccountId& account, const std::string& name, const std::string& title,
                      const std::string& body, const std::optional<std::string>& tag) {
  // The account, and the tag when given, ride with the notification so a click can be routed back.
  desktop::Notifier::Extras extras{{"account", account.str()}};
  if (tag) extras.emplace("tag", *tag);
  deps_.notifier->post(name, notification_body(title, body), extras,
                       [account](desktop::Outcome posted) {
                         if (!posted)
                           logging::log(Level::Warn, kTarget, "notification failed",
                                        {{"account", account.str()}, {"error", posted.error()}});
                       });
}

void Services::listen_notification_clicks(actor::Inbox inbox) {
  // Captures its own copies of the dependencies and inbox, not this.
  auto on_action = [windows = deps_.windows, main = deps_.main, hook = deps_.notification_clicked,
                    inbox](const std::string& action, const desktop::Notifier::Extras& extras) {
    if (action != "tap") return;
    auto account = extras.find("account");
    // A click without an account extra is dropped, as is any action other than tap.
    if (account == extras.end()) return;
    AccountId id(account->second);
    // The window is revealed and the menu opened first; the tag hook follows only when both tag
    // and hook exist.
    windows->reveal();
    inbox.send(app::command::Menu{app::menu::Open{id}});
    auto tag = extras.find("tag");
    if (tag == extras.end() || !hook) return;
    // The page's hook lives in its web view, which only the main thread touches.
    (void)main->post([hook, id, tag = tag->second] { hook(id, tag); });
  };
  if (auto listening = deps_.notifier->listen(std::move(on_action)); !listening)
    logging::log(Level::Warn, kTarget, "notification clicks unavailable",
                 {{"error", listening.error()}});
}

void Services::set_global_shortcut(const std::optional<std::string>& accelerator,
                                   actor::Inbox inbox) {
  // Each call first clears the current shortcut, which also cancels a registration in flight; a
  // failed clear is only logged.
  if (auto cleared = deps_.shortcuts->unregister_all(); !cleared)
    logging::log(Level::Debug, kTarget, "unregister shortcuts", {{"error", cleared.error()}});
  if (!accelerator) return;
  deps_.shortcuts->register_shortcut(
      *accelerator,
      [toggle = deps_.toggle_window] {
        if (toggle) toggle();
      },
      [inbox](desktop::Outcome registered) {
        // Success is silent; a failure is logged and reported to the actor as ShortcutFailed.
        if (registered) return;
        logging::log(Level::Warn, kTarget, "global shortcut failed",
                     {{"error", registered.error()}});
        post_result(inbox, result::ShortcutFailed{
                               AppError(ErrorCode::ShortcutFailed, registered.error())});
      });
}

// Enabling always calls enable; disabling happens only when is_enabled succeeds and says true, so
// an error from is_enabled skips it without a log.
void Services::set_autostart(bool enabled) {
  desktop::Outcome changed;
  if (enabled) {
    changed = deps_.autostart->enable();
  } else {
    auto on = deps_.autostart->is_enabled();
    if (!on || !*on) return;
    changed = deps_.autostart->disable();
  }
  if (!changed)
    logging::log(Level::Warn, kTarget, "autostart change failed", {{"error", changed.error()}});
}

void Services::store_secret(const AccountId& account, const std::optional<std::string>& password,
                            actor::Inbox inbox) {
  // Each write gets the next number and becomes its account's latest. Example: saves 1 and 2 for
  // one account; if 1 fails after 2 was asked for, latest is 2, so 1 names no account.
  std::uint64_t write = 0;
  {
    std::lock_guard lock(writes_->mutex);
    write = ++writes_->last;
    writes_->latest[account.str()] = write;
  }
  // A failed store names the account: it must not go on claiming a password
  // that the keychain does not hold. Unless a later write of the account was
  // asked for before this answer came: the account's password is then that
  // write's, which answers for itself (a locked keychain answers the first
  // of two saves with its time-out while the second waits behind it). A
  // failed delete changes no account.
  auto written = [account, write, writes = writes_, stored = password.has_value(),
                  inbox](desktop::Outcome outcome) {
    bool superseded = true;
    {
      std::lock_guard lock(writes->mutex);
      auto latest = writes->latest.find(account.str());
      if (latest != writes->latest.end() && latest->second == write) {
        superseded = false;
        // Erased on the latest write's answer, so the map holds only writes still awaited.
        writes->latest.erase(latest);
      }
    }
    if (outcome) return;
    // The keychain's own message stays in the log.
    if (superseded)
      logging::log(
          Level::Error, kTarget, "keychain write failed",
          {{"account", account.str()}, {"error", outcome.error()}, {"superseded", "true"}});
    else
      logging::log(Level::Error, kTarget, "keychain write failed",
                   {{"account", account.str()}, {"error", outcome.error()}});
    // An account is named only when a password set, not a remove, failed and was still the latest
    // write; the error text is always keychain.
    post_result(inbox, result::PersistFailed{
                           AppError(ErrorCode::StorageFailed, "keychain"),
                           stored && !superseded ? std::optional(account) : std::nullopt});
  };
  if (password)
    deps_.secrets->set(account.str(), *password, std::move(written));
  else
    deps_.secrets->remove(account.str(), std::move(written));
}

void Services::authenticate(actor::Inbox inbox) {
  deps_.authenticator->authenticate(std::string(kAuthReason), [inbox](bool success) {
    post_result(inbox, result::Authenticated{success});
  });
}

void Services::probe_proxy(const AccountId& account, const vardeko_core::accounts::Proxy& proxy,
                           actor::Inbox inbox) {
  // The keychain answers on its own thread; the request then goes to the
  // blocking pool. Neither waits for the other.
  auto request = [this, life = life_, account, proxy, inbox](desktop::Secrets::Read password) {
    std::lock_guard lock(life->mutex);
    if (!life->alive) return;
    // Spawned while the lock is held, so stop cannot finish between the check and the spawn.
    deps_.runtime->spawn_blocking([this, account, proxy, inbox, password = std::move(password)] {
      post_result(inbox, result::ProxyProbed{account, fetch_ip(proxy, password)});
    });
  };
  if (proxy.has_password)
    deps_.secrets->get(account.str(), std::move(request));
  else
    request(std::optional<std::string>{});
}

ProbeResult Services::fetch_ip(const vardeko_core::accounts::Proxy& proxy,
                               const desktop::Secrets::Read& password) {
  desktop::HttpProbe::Proxy via{
      .socks5 = proxy.kind == vardeko_core::accounts::ProxyKind::Socks5,
      .host = proxy.host,
      .port = proxy.port,
      .username = proxy.username,
      .password = std::nullopt,
  };
  if (proxy.has_password) {
    // A keychain error fails the probe with its text; a Read with no value sends an empty
    // password.
    if (!password) return app::probe::Failed{password.error()};
    via.password = password->value_or("");
  }
  auto answer = deps_.http->get(deps_.echo_url, via, kProbeTimeout);
  if (!answer) return app::probe::Failed{answer.error()};
  return probe_answer(*answer);
}

void Services::read_proxy_password(const AccountId& account,
                                   std::function<void(desktop::Secrets::Read)> done) {
  deps_.secrets->get(account.str(), std::move(done));
}

void Services::export_logs(actor::Inbox inbox) {
  // Zipping runs on the blocking pool; the path or error goes back as LogsExported.
  deps_.runtime->spawn_blocking(
      [this, inbox] { post_result(inbox, result::LogsExported{export_archive()}); });
}

std::expected<std::string, AppError> Services::export_archive() {
  auto folder = log_dir();
  if (!folder) return std::unexpected(folder.error());
  auto downloads = deps_.paths->download_dir();
  if (!downloads) return std::unexpected(AppError(ErrorCode::Internal, downloads.error()));
  std::filesystem::path archive = *downloads / archive_name(deps_.runtime->clock().now());
  // Whatever stops the archive, the user sees the one failure text; the
  // archiver's own reason goes to the log, for a bug report.
  if (auto zipped = deps_.archiver->zip_folder(*folder, archive); !zipped) {
    logging::log(Level::Warn, kTarget, "log archive failed", {{"error", zipped.error()}});
    return std::unexpected(AppError(ErrorCode::Internal, "ditto failed"));
  }
  // The path's native bytes need not be UTF-8, so invalid sequences are replaced before the text
  // reaches the actor.
  return valid_utf8(archive.native());
}

void Services::open_log_folder() {
  auto folder = log_dir();
  if (!folder) {
    logging::log(Level::Warn, kTarget, "no log folder", {{"error", folder.error().text()}});
    return;
  }
  if (auto opened = deps_.opener->open(folder->native()); !opened)
    logging::log(Level::Warn, kTarget, "open log folder failed", {{"error", opened.error()}});
}

std::expected<std::filesystem::path, AppError> Services::log_dir() {
  auto folder = deps_.paths->log_dir();
  if (!folder) return std::unexpected(AppError(ErrorCode::Internal, folder.error()));
  return *folder;
}

}  // namespace vardeko_lib::system
