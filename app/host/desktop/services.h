#pragma once
// The operating-system services the host uses, each as narrow as its users
// need. Unless a method says otherwise it may be called from any thread and
// returns the service's own error text on failure.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace vardeko_lib::desktop {

using Outcome = std::expected<void, std::string>;

// System notifications and clicks on them.
class Notifier {
 public:
  virtual ~Notifier() = default;
  using Extras = std::map<std::string, std::string>;
  // Returns at once; `done` gets the outcome once, on any thread.
  virtual void post(const std::string& title, const std::string& body, const Extras& extras,
                    std::function<void(Outcome)> done) = 0;
  // Called with the action ("tap" for a click on the notification itself)
  // and the notification's extras.
  virtual Outcome listen(std::function<void(const std::string& action, const Extras&)> on_action) = 0;
};

// Proxy passwords in the keychain, one per key (the account id). A keychain
// may be locked or slow: every call returns at once and answers once, on a
// thread of the keychain's choice.
class Secrets {
 public:
  virtual ~Secrets() = default;
  // None when there is no item under the key.
  using Read = std::expected<std::optional<std::string>, std::string>;
  virtual void set(const std::string& key, const std::string& password,
                   std::function<void(Outcome)> done) = 0;
  virtual void get(const std::string& key, std::function<void(Read)> done) = 0;
  // A missing item is no error.
  virtual void remove(const std::string& key, std::function<void(Outcome)> done) = 0;
};

// The device owner's authentication; the answer comes once, on any thread.
class Authenticator {
 public:
  virtual ~Authenticator() = default;
  virtual void authenticate(const std::string& reason, std::function<void(bool success)> done) = 0;
};

// Opens an address or a folder with the system's default handler.
class Opener {
 public:
  virtual ~Opener() = default;
  virtual Outcome open(const std::string& target) = 0;
};

// One HTTPS GET through a proxy; the answer's body as text.
class HttpProbe {
 public:
  virtual ~HttpProbe() = default;
  struct Proxy {
    bool socks5 = false;  // else an HTTP proxy reached with CONNECT
    std::string host;
    std::uint16_t port = 0;
    std::optional<std::string> username;
    std::optional<std::string> password;
  };
  virtual std::expected<std::string, std::string> get(const std::string& url, const Proxy& proxy,
                                                      std::chrono::seconds timeout) = 0;
};

// A zip archive that holds a folder itself as its top entry.
class Archiver {
 public:
  virtual ~Archiver() = default;
  virtual Outcome zip_folder(const std::filesystem::path& folder,
                             const std::filesystem::path& archive) = 0;
};

// The application's folders and the user's Downloads folder.
class Paths {
 public:
  virtual ~Paths() = default;
  using Folder = std::expected<std::filesystem::path, std::string>;
  virtual Folder data_dir() = 0;
  virtual Folder log_dir() = 0;
  virtual Folder download_dir() = 0;
};

// Launch at login, with the argument "--autostart".
class LaunchAtLogin {
 public:
  virtual ~LaunchAtLogin() = default;
  virtual Outcome enable() = 0;
  virtual Outcome disable() = 0;
  virtual std::expected<bool, std::string> is_enabled() = 0;
};

// The global shortcut. Main thread only; the handler runs there too. A
// registration may need the desktop's answer (and the user's, in a dialog):
// its outcome comes later, once, on the main thread.
class GlobalShortcuts {
 public:
  virtual ~GlobalShortcuts() = default;
  virtual Outcome unregister_all() = 0;
  virtual void register_shortcut(const std::string& accelerator, std::function<void()> on_press,
                                 std::function<void(Outcome)> done) = 0;
};

// What Boot and Tick carry from the system.
class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  // Local time minus UTC, minutes east.
  virtual std::int32_t utc_offset_minutes() = 0;
  // Seconds since the user's last input; 0 when unknown.
  virtual std::uint64_t idle_seconds() = 0;
};

}  // namespace vardeko_lib::desktop
