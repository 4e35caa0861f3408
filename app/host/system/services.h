#pragma once
// The system operations that the core's effects ask for, carried out on the
// narrow desktop services: system notifications and their clicks, the global
// shortcut, launch at login, proxy passwords in the keychain, the device
// owner's authentication, the public-address probe through an account's proxy,
// and the log folder with its export. Outcomes the core must know go back
// through the inbox as EffectResult; everything else is only logged.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/host/desktop/clock.h"
#include "app/host/desktop/main_thread.h"
#include "app/host/desktop/runtime.h"
#include "app/host/desktop/services.h"
#include "app/host/desktop/shell.h"
#include "app/host/desktop/system_services.h"
#include "core/app/effect.h"

namespace vardeko_lib::system {

using vardeko_core::app::ProbeResult;
using vardeko_core::kernel::AccountId;
using vardeko_core::kernel::AppError;

// A public service that answers an HTTPS GET with the caller's address as
// plain text.
inline constexpr std::string_view kIpEchoUrl = "https://api.ipify.org";
inline constexpr std::chrono::seconds kProbeTimeout{15};
inline constexpr std::string_view kAuthReason = "mở khóa Vardeko";

// The notification's text: "title: body", or whichever of the two is not empty.
std::string notification_body(std::string_view title, std::string_view body);

// The probe's reading of the echo service's answer: the address when the
// answer, white space trimmed, is 1 to 64 bytes long. Invalid UTF-8 is
// replaced first, so the address is always text.
ProbeResult probe_answer(std::string_view answer);

// "Vardeko-nhat-ky-" + whole Unix seconds + ".zip"; 0 before the epoch.
std::string archive_name(desktop::TimePoint now);

struct Deps {
  desktop::Runtime* runtime = nullptr;  // the blocking pool and the clock
  desktop::MainThread* main = nullptr;
  desktop::Windows* windows = nullptr;
  desktop::Notifier* notifier = nullptr;
  desktop::Secrets* secrets = nullptr;
  desktop::Authenticator* authenticator = nullptr;
  desktop::HttpProbe* http = nullptr;
  desktop::Archiver* archiver = nullptr;
  desktop::Paths* paths = nullptr;
  desktop::Opener* opener = nullptr;
  desktop::LaunchAtLogin* autostart = nullptr;
  desktop::GlobalShortcuts* shortcuts = nullptr;
  std::string echo_url = std::string(kIpEchoUrl);
  // Main thread: shows the main window, or hides it when it is shown and
  // focused. Called when the global shortcut is pressed.
  std::function<void()> toggle_window;
  // Main thread: runs the click hook of the page notification with that tag
  // in the account's service web view.
  std::function<void(const AccountId& account, const std::string& tag)> notification_clicked;
};

class Services final : public desktop::SystemServices {
 public:
  explicit Services(Deps deps) : deps_(std::move(deps)) {}
  // A keychain answer that comes after this is gone finds nothing to do.
  ~Services() override;
  // At exit, before the run time is taken down: a keychain answer that comes
  // later starts no work on it (a probe waiting for its password is dropped).
  // Work already started goes on. Any thread.
  void stop();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  void notify(const AccountId& account, const std::string& name, const std::string& title,
              const std::string& body, const std::optional<std::string>& tag) override;
  // Writes are asked for one at a time, in the core's order (the actor's
  // thread); their answers may come on any thread, late, in any order.
  void store_secret(const AccountId& account, const std::optional<std::string>& password,
                    actor::Inbox inbox) override;
  void probe_proxy(const AccountId& account, const vardeko_core::accounts::Proxy& proxy,
                   actor::Inbox inbox) override;
  void set_autostart(bool enabled) override;
  void authenticate(actor::Inbox inbox) override;
  void open_log_folder() override;
  void export_logs(actor::Inbox inbox) override;
  void set_global_shortcut(const std::optional<std::string>& accelerator,
                           actor::Inbox inbox) override;

  // Once, at setup: a click on a notification reveals the main window, opens
  // its account and hands the click to the page that sent it.
  void listen_notification_clicks(actor::Inbox inbox);

  // The probe's request, on the calling thread: up to the probe's timeout.
  // `password`: the keychain's answer for the account, used when the proxy
  // has a password (no stored item: the empty password).
  ProbeResult fetch_ip(const vardeko_core::accounts::Proxy& proxy,
                       const desktop::Secrets::Read& password);
  // The account's proxy password, for a web view: the keychain's answer comes
  // once, on the keychain's thread.
  void read_proxy_password(const AccountId& account,
                           std::function<void(desktop::Secrets::Read)> done) override;
  // The export's work, on the calling thread: the archive's path.
  std::expected<std::string, AppError> export_archive();
  // The folder the log files are written to.
  std::expected<std::filesystem::path, AppError> log_dir();

 private:
  // Whether the services are still there, for answers that come on other
  // threads; held while such an answer uses them.
  struct Life {
    std::mutex mutex;
    bool alive = true;
  };

  // The latest keychain write asked for each account whose latest write
  // is not answered yet, by number in the order asked; shared with the
  // answers, which may come after the services are gone.
  struct Writes {
    std::mutex mutex;
    std::uint64_t last = 0;
    std::unordered_map<std::string, std::uint64_t> latest;  // by account id
  };

  Deps deps_;
  std::shared_ptr<Life> life_ = std::make_shared<Life>();
  std::shared_ptr<Writes> writes_ = std::make_shared<Writes>();
};

}  // namespace vardeko_lib::system
