#pragma once
// One recording fake for every desktop interface the host uses. Each call is
// kept in order as "<place>: <call>", the place being where it ran (see
// place.h), so a test can check both what was done and on which thread.
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/host/desktop/app.h"
#include "app/host/fakes/manual_runtime.h"

namespace vardeko_lib::fakes {

class FakeDesktop final : public desktop::Windows,
                          public desktop::Tray,
                          public desktop::WebviewHost,
                          public desktop::DataStores,
                          public desktop::Opener,
                          public desktop::SystemServices,
                          public desktop::SystemInfo,
                          public desktop::Notifier,
                          public desktop::Secrets,
                          public desktop::Authenticator,
                          public desktop::HttpProbe,
                          public desktop::Archiver,
                          public desktop::Paths,
                          public desktop::LaunchAtLogin,
                          public desktop::GlobalShortcuts {
 public:
  // The handle over this fake, the given main thread and run time.
  desktop::App app(desktop::MainThread& main, desktop::Runtime& runtime);

  std::vector<std::string> calls() const;
  // Calls whose text (after the place) starts with `prefix`.
  std::vector<std::string> calls_of(std::string_view prefix) const;
  void clear();
  // Payloads emitted to "shell", in order.
  std::vector<std::string> emitted() const;

  // ---- Behaviour -----------------------------------------------------------
  std::map<std::string, vardeko_core::kernel::AppError> create_fails;  // by account id
  std::optional<std::string> emit_error;
  std::function<void()> during_emit;  // called inside emit, before recording
  desktop::DataStores::Listed listed = std::vector<vardeko_core::kernel::ProfileId>{};
  std::set<vardeko_core::kernel::ProfileId> busy;  // removal fails: "in use"
  std::optional<std::string> open_error;
  std::int32_t utc_offset = 420;
  std::uint64_t idle = 0;

  // ---- Windows, Tray ---------------------------------------------------------
  std::expected<void, std::string> emit(std::string_view label, std::string_view event,
                                        std::string payload) override;
  void reveal() override;
  void focus_shell() override;
  void set_badge(std::uint32_t count) override;
  void update(const vardeko_core::app::TrayView& view) override;

  // ---- WebviewHost ---------------------------------------------------------
  std::expected<void, vardeko_core::kernel::AppError> create(
      const vardeko_core::app::WebviewSpec& spec, actor::Inbox inbox,
      ProxyPassword password) override;
  void show(const vardeko_core::kernel::AccountId& id) override;
  void hide(const vardeko_core::kernel::AccountId& id) override;
  void destroy(const vardeko_core::kernel::AccountId& id) override;
  void reload(const vardeko_core::kernel::AccountId& id) override;
  void focus_window(const vardeko_core::kernel::AccountId& id) override;
  void set_bounds(const vardeko_core::kernel::Rect& rect) override;
  void set_zoom(const vardeko_core::kernel::AccountId& id, std::uint16_t zoom) override;
  void find(const vardeko_core::kernel::AccountId& id, const std::string& query,
            bool backwards) override;
  void set_locked(bool locked) override;

  // ---- DataStores, Opener, SystemInfo ----------------------------------------
  void list(std::function<void(Listed)> done) override;
  void remove(const vardeko_core::kernel::ProfileId& profile,
              std::function<void(Removed)> done) override;
  desktop::Outcome open(const std::string& target) override;
  std::int32_t utc_offset_minutes() override;
  std::uint64_t idle_seconds() override;

  // ---- SystemServices --------------------------------------------------------
  void notify(const vardeko_core::kernel::AccountId& account, const std::string& name,
              const std::string& title, const std::string& body,
              const std::optional<std::string>& tag) override;
  void store_secret(const vardeko_core::kernel::AccountId& account,
                    const std::optional<std::string>& password, actor::Inbox inbox) override;
  void probe_proxy(const vardeko_core::kernel::AccountId& account,
                   const vardeko_core::accounts::Proxy& proxy, actor::Inbox inbox) override;
  void set_autostart(bool enabled) override;
  void authenticate(actor::Inbox inbox) override;
  void open_log_folder() override;
  void export_logs(actor::Inbox inbox) override;
  void set_global_shortcut(const std::optional<std::string>& accelerator,
                           actor::Inbox inbox) override;
  // Through the keychain's fake below.
  void read_proxy_password(const vardeko_core::kernel::AccountId& account,
                           std::function<void(Read)> done) override;

  // ---- Narrow services -------------------------------------------------------
  void post(const std::string& title, const std::string& body, const Extras& extras,
            std::function<void(desktop::Outcome)> done) override;
  desktop::Outcome listen(
      std::function<void(const std::string&, const Extras&)> on_action) override;
  // The keychain's fakes answer at once, on the caller's thread.
  void set(const std::string& key, const std::string& password,
           std::function<void(desktop::Outcome)> done) override;
  void get(const std::string& key, std::function<void(Read)> done) override;
  void remove(const std::string& key, std::function<void(desktop::Outcome)> done) override;
  void authenticate(const std::string& reason, std::function<void(bool)> done) override;
  std::expected<std::string, std::string> get(const std::string& url, const Proxy& proxy,
                                              std::chrono::seconds timeout) override;
  desktop::Outcome zip_folder(const std::filesystem::path& folder,
                              const std::filesystem::path& archive) override;
  Folder data_dir() override;
  Folder log_dir() override;
  Folder download_dir() override;
  desktop::Outcome enable() override;
  desktop::Outcome disable() override;
  std::expected<bool, std::string> is_enabled() override;
  desktop::Outcome unregister_all() override;
  void register_shortcut(const std::string& accelerator, std::function<void()> on_press,
                         std::function<void(desktop::Outcome)> done) override;

  // Kept by the narrow services' fakes.
  std::map<std::string, std::string> secrets;
  // When set, keychain reads wait here until a test answers them (a keychain
  // that is slow or locked).
  bool hold_secret_reads = false;
  std::vector<std::function<void()>> held_secret_reads;
  // While set, keychain writes wait here, in the order asked, until a test
  // carries them out, in any order (a keychain whose answers come late).
  bool hold_secret_writes = false;
  std::vector<std::function<void()>> held_secret_writes;
  bool autostart_enabled = false;
  std::function<void(const std::string&, const Extras&)> notification_listener;
  std::function<void()> shortcut_handler;
  std::function<void(bool)> pending_authentication;
  std::string probe_answer = "203.0.113.7\n";
  // Narrow-service calls that fail, by the call's recorded name
  // ("post_notification", "secret_get", "zip", "log_dir", …), with their error text.
  std::map<std::string, std::string> fails;
  std::filesystem::path folder = "/tmp/vardeko-fake";

 private:
  void record(std::string call);
  // The error set for the named call, if any.
  std::optional<std::string> failure(const std::string& call) const;

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<std::string> emitted_;
};

}  // namespace vardeko_lib::fakes
