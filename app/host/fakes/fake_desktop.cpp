/*
 * Implements every desktop interface on one object. Each call appends "<place>: <call>" through
 * record(), and configured failures come from the public behaviour fields. The call log and
 * emitted payloads sit under mutex_. The keychain methods answer their callbacks on the caller's
 * thread, unless a hold flag turns the call into a stored closure that a test runs later.
 * Notification actions, shortcut presses and owner authentication are kept as callbacks for the
 * test to invoke.
 */
#include "app/host/fakes/fake_desktop.h"

#include <fmt/format.h>

#include "app/host/fakes/place.h"

namespace vardeko_lib::fakes {

using vardeko_core::kernel::AccountId;
using vardeko_core::kernel::ProfileId;

// The main thread and runtime are borrowed; they and this fake must outlive the returned App.
desktop::App FakeDesktop::app(desktop::MainThread& main, desktop::Runtime& runtime) {
  return desktop::App{
      .main = &main,
      .runtime = &runtime,
      .windows = this,
      .tray = this,
      .webviews = this,
      .stores = this,
      .opener = this,
      .system = this,
      .info = this,
  };
}

// Returns a copy of the error text, so the lock is released before the caller uses it.
std::optional<std::string> FakeDesktop::failure(const std::string& call) const {
  std::lock_guard lock(mutex_);
  auto found = fails.find(call);
  if (found == fails.end()) return std::nullopt;
  return found->second;
}

void FakeDesktop::record(std::string call) {
  std::lock_guard lock(mutex_);
  // current_place() tags the line with the label of the scope running the call, e.g. "main: show
  // a".
  calls_.push_back(fmt::format("{}: {}", current_place(), call));
}

std::vector<std::string> FakeDesktop::calls() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so a test can iterate while other threads keep recording.
  return calls_;
}

std::vector<std::string> FakeDesktop::calls_of(std::string_view prefix) const {
  std::vector<std::string> out;
  for (const auto& call : calls()) {
    std::string_view text = call;
    // record() always writes ": " after the place, so this skips the place. Example: "task:
    // set_zoom a 120" matches the prefix "set_zoom".
    text.remove_prefix(text.find(": ") + 2);
    if (text.starts_with(prefix)) out.push_back(call);
  }
  return out;
}

void FakeDesktop::clear() {
  std::lock_guard lock(mutex_);
  // Only the logs are reset; behaviour fields, secrets and held work stay.
  calls_.clear();
  emitted_.clear();
}

std::vector<std::string> FakeDesktop::emitted() const {
  std::lock_guard lock(mutex_);
  return emitted_;
}

std::expected<void, std::string> FakeDesktop::emit(std::string_view label, std::string_view event,
                                                   std::string payload) {
  // The hook runs before the emit is recorded and outside the lock, so anything it records appears
  // ahead of this emit line.
  if (during_emit) during_emit();
  record(fmt::format("emit {} {}", label, event));
  // A failing emit is still recorded, but its payload is not added to emitted().
  if (emit_error) return std::unexpected(*emit_error);
  std::lock_guard lock(mutex_);
  emitted_.push_back(std::move(payload));
  return {};
}

void FakeDesktop::reveal() { record("reveal"); }
void FakeDesktop::focus_shell() { record("focus_shell"); }
void FakeDesktop::set_badge(std::uint32_t count) { record(fmt::format("set_badge {}", count)); }
void FakeDesktop::update(const vardeko_core::app::TrayView& view) {
  record(fmt::format("update_tray {}", view.total));
}

std::expected<void, vardeko_core::kernel::AppError> FakeDesktop::create(
    const vardeko_core::app::WebviewSpec& spec, actor::Inbox, ProxyPassword password) {
  std::string read;
  // The password read has three outcomes: an error gives " password error=<text>", an empty
  // optional adds nothing, and a value gives " password=<value>".
  if (!password)
    read = " password error=" + password.error();
  else if (*password)
    read = " password=" + **password;
  record(fmt::format("create {}{}", spec.account.str(), read));
  // The create is recorded before the failure is looked up, so failed creations also show in
  // calls().
  if (auto found = create_fails.find(spec.account.str()); found != create_fails.end())
    return std::unexpected(found->second);
  return {};
}
void FakeDesktop::show(const AccountId& id) { record("show " + id.str()); }
void FakeDesktop::hide(const AccountId& id) { record("hide " + id.str()); }
void FakeDesktop::destroy(const AccountId& id) { record("destroy " + id.str()); }
void FakeDesktop::reload(const AccountId& id) { record("reload " + id.str()); }
void FakeDesktop::focus_window(const AccountId& id) { record("focus_window " + id.str()); }
void FakeDesktop::set_bounds(const vardeko_core::kernel::Rect& rect) {
  record(fmt::format("set_bounds {},{},{},{}", rect.x, rect.y, rect.width, rect.height));
}
void FakeDesktop::set_zoom(const AccountId& id, std::uint16_t zoom) {
  record(fmt::format("set_zoom {} {}", id.str(), zoom));
}
void FakeDesktop::find(const AccountId& id, const std::string& query, bool backwards) {
  record(fmt::format("find {} {}{}", id.str(), query, backwards ? " backwards" : ""));
}
void FakeDesktop::set_locked(bool locked) { record(locked ? "set_locked on" : "set_locked off"); }

void FakeDesktop::list(std::function<void(Listed)> done) {
  record("list_stores");
  // Answers synchronously with whatever listed holds.
  done(listed);
}
void FakeDesktop::remove(const ProfileId& profile, std::function<void(Removed)> done) {
  record("remove_store " + profile.hyphenated());
  // Only profiles in busy fail; any other removal succeeds.
  if (busy.contains(profile))
    done(std::unexpected("in use"));
  else
    done({});
}
desktop::Outcome FakeDesktop::open(const std::string& target) {
  record("open " + target);
  if (open_error) return std::unexpected(*open_error);
  return {};
}
std::int32_t FakeDesktop::utc_offset_minutes() { return utc_offset; }
std::uint64_t FakeDesktop::idle_seconds() { return idle; }

void FakeDesktop::notify(const AccountId& account, const std::string& name,
                         const std::string& title, const std::string& body,
                         const std::optional<std::string>& tag) {
  // An absent tag is written as "-" so the fields stay positional.
  record(fmt::format("notify {} {} {} {} {}", account.str(), name, title, body, tag.value_or("-")));
}
void FakeDesktop::store_secret(const AccountId& account, const std::optional<std::string>& password,
                               actor::Inbox) {
  // Only whether a password is set or deleted is recorded, not its text.
  record(fmt::format("store_secret {} {}", account.str(), password ? "set" : "delete"));
}
void FakeDesktop::probe_proxy(const AccountId& account, const vardeko_core::accounts::Proxy& proxy,
                              actor::Inbox) {
  record(fmt::format("probe_proxy {} {}:{}", account.str(), proxy.host, proxy.port));
}
void FakeDesktop::set_autostart(bool enabled) {
  record(fmt::format("set_autostart {}", enabled ? "on" : "off"));
}
void FakeDesktop::authenticate(actor::Inbox) { record("authenticate"); }
void FakeDesktop::open_log_folder() { record("open_log_folder"); }
void FakeDesktop::export_logs(actor::Inbox) { record("export_logs"); }
void FakeDesktop::set_global_shortcut(const std::optional<std::string>& accelerator, actor::Inbox) {
  record("set_global_shortcut " + accelerator.value_or("-"));
}

void FakeDesktop::post(const std::string& title, const std::string& body, const Extras& extras,
                       std::function<void(desktop::Outcome)> done) {
  std::string call = fmt::format("post_notification {} {}", title, body);
  for (const auto& [key, value] : extras) call += fmt::format(" {}={}", key, value);
  record(std::move(call));
  // Recorded first, then failed if fails has "post_notification"; done always runs before return.
  if (auto error = failure("post_notification")) return done(std::unexpected(*error));
  done({});
}
desktop::Outcome FakeDesktop::listen(
    std::function<void(const std::string&, const Extras&)> on_action) {
  record("listen_notifications");
  if (auto error = failure("listen_notifications")) return std::unexpected(*error);
  notification_listener = std::move(on_action);
  return {};
}
// Proxy passwords live in secrets under the account id string, and the hold_secret_reads and
// "secret_get" failures apply to them too.
void FakeDesktop::read_proxy_password(const AccountId& account, std::function<void(Read)> done) {
  get(account.str(), std::move(done));
}
void FakeDesktop::set(const std::string& key, const std::string& password,
                      std::function<void(desktop::Outcome)> done) {
  if (hold_secret_writes) {
    // The closure clears the flag around its replay, so the replayed write records and stores
    // instead of queueing again. It then sets the flag back.
    held_secret_writes.push_back([this, key, password, done = std::move(done)] {
      hold_secret_writes = false;
      set(key, password, done);
      hold_secret_writes = true;
    });
    return;
  }
  record("secret_set " + key);
  if (auto error = failure("secret_set")) return done(std::unexpected(*error));
  secrets[key] = password;
  done({});
}
void FakeDesktop::get(const std::string& key, std::function<void(Read)> done) {
  if (hold_secret_reads) {
    // Holding clears the flag, so only the first read after a test sets it waits. The replayed get
    // answers at once unless the flag was set again.
    hold_secret_reads = false;
    held_secret_reads.push_back([this, key, done = std::move(done)] {
      get(key, done);
    });
    return;
  }
  record("secret_get " + key);
  if (auto error = failure("secret_get")) return done(std::unexpected(*error));
  auto found = secrets.find(key);
  // A missing key is an empty value, not an error.
  if (found == secrets.end()) return done(std::optional<std::string>{});
  done(std::optional<std::string>{found->second});
}
void FakeDesktop::remove(const std::string& key, std::function<void(desktop::Outcome)> done) {
  if (hold_secret_writes) {
    held_secret_writes.push_back([this, key, done = std::move(done)] {
      hold_secret_writes = false;
      remove(key, done);
      hold_secret_writes = true;
    });
    return;
  }
  record("secret_remove " + key);
  if (auto error = failure("secret_remove")) return done(std::unexpected(*error));
  secrets.erase(key);
  done({});
}
void FakeDesktop::authenticate(const std::string& reason, std::function<void(bool)> done) {
  record("authenticate_owner " + reason);
  // Nothing answers here; the test calls pending_authentication with the outcome.
  pending_authentication = std::move(done);
}
std::expected<std::string, std::string> FakeDesktop::get(const std::string& url, const Proxy& proxy,
                                                         std::chrono::seconds timeout) {
  // Proxy username and password appear in the record only when the proxy carries them.
  record(fmt::format("http_get {} via {}:{} {}s{}{}", url, proxy.host, proxy.port, timeout.count(),
                     proxy.username ? " user=" + *proxy.username : "",
                     proxy.password ? " password=" + *proxy.password : ""));
  if (auto error = failure("http_get")) return std::unexpected(*error);
  return probe_answer;
}
desktop::Outcome FakeDesktop::zip_folder(const std::filesystem::path& from,
                                         const std::filesystem::path& archive) {
  record(fmt::format("zip {} {}", from.string(), archive.string()));
  if (auto error = failure("zip")) return std::unexpected(*error);
  return {};
}
// data_dir cannot fail; log_dir and download_dir can, through fails.
desktop::Paths::Folder FakeDesktop::data_dir() { return folder / "data"; }
desktop::Paths::Folder FakeDesktop::log_dir() {
  if (auto error = failure("log_dir")) return std::unexpected(*error);
  return folder / "logs";
}
desktop::Paths::Folder FakeDesktop::download_dir() {
  if (auto error = failure("download_dir")) return std::unexpected(*error);
  return folder / "Downloads";
}
desktop::Outcome FakeDesktop::enable() {
  record("autostart_enable");
  if (auto error = failure("autostart_enable")) return std::unexpected(*error);
  // The stored state changes only when the call succeeds.
  autostart_enabled = true;
  return {};
}
desktop::Outcome FakeDesktop::disable() {
  record("autostart_disable");
  if (auto error = failure("autostart_disable")) return std::unexpected(*error);
  autostart_enabled = false;
  return {};
}
std::expected<bool, std::string> FakeDesktop::is_enabled() {
  // The query is not recorded, so polling it leaves calls() unchanged.
  if (auto error = failure("autostart_query")) return std::unexpected(*error);
  return autostart_enabled;
}
desktop::Outcome FakeDesktop::unregister_all() {
  record("shortcuts_unregister_all");
  if (auto error = failure("shortcuts_unregister_all")) return std::unexpected(*error);
  // Unregistering drops the stored press handler.
  shortcut_handler = nullptr;
  return {};
}
void FakeDesktop::register_shortcut(const std::string& accelerator, std::function<void()> on_press,
                                    std::function<void(desktop::Outcome)> done) {
  record("shortcut_register " + accelerator);
  if (auto error = failure("shortcut_register")) return done(std::unexpected(*error));
  // Only the latest handler is kept; registering again replaces it.
  shortcut_handler = std::move(on_press);
  done({});
}

}  // namespace vardeko_lib::fakes
