#pragma once
// The application's fixed configuration. It is compiled in: there is no
// configuration file and nothing here changes while the program runs.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vardeko_lib::config {

inline constexpr std::string_view kProductName = "Vardeko";
inline constexpr std::string_view kVersion = "0.1.0";
// Names the data and log folders, the desktop entry and the autostart entry.
inline constexpr std::string_view kIdentifier = "vn.vardeko.app";
// The keychain service of proxy passwords: the identifier followed by ".proxy".
inline constexpr std::string_view kKeychainService = "vn.vardeko.app.proxy";
inline constexpr std::string_view kExecutableName = "vardeko";
// The front end's own origin: the application's asset scheme on "localhost".
inline constexpr std::string_view kAssetScheme = "vardeko";
inline constexpr std::string_view kAssetHost = "localhost";
// Where a development build loads the front end from; a shipped build never does.
inline constexpr std::string_view kDevServerUrl = "http://localhost:1420/";
// The front end's build output, relative to app/host; embedded at build time.
inline constexpr std::string_view kFrontendDist = "../ui/dist";
// The bundle's icons, files in app/host/icons, in this order.
inline constexpr std::array<std::string_view, 5> kBundleIcons = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
    "icons/icon.png",
};

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

// "MAJOR.MINOR.PATCH" with decimal numbers and no leading zeros; nothing else.
std::optional<SemVer> parse_semver(std::string_view text);

struct DevServer {
  std::string scheme, host;
  std::uint16_t port = 0;
  std::string path;
};

// An "http://host:port/path" address on the local machine; nothing else.
std::optional<DevServer> parse_dev_server(std::string_view text);

// The configuration record. Windows, the tray and the desktop services are not
// declared here: the host creates them in code.
struct AppConfig {
  std::string product_name;
  SemVer version;
  std::string identifier;
  std::string executable_name;
  DevServer dev_server;
  std::string frontend_dist;
  std::array<std::string_view, 5> bundle_icons;
  // Sent with every HTML document of the front end; the same in development.
  std::string content_security_policy;
  // The shell adds the front end's script hashes to the policy it sends.
  bool policy_amendment = true;
  // Security switches: no isolating frame, no frozen prototypes, no global
  // script interface of the shell, no file access by URL.
  bool isolation = false;
  bool freeze_prototype = false;
  bool global_script_interface = false;
  bool file_asset_protocol = false;
};

// Builds the record. The fixed address and version always parse; the error
// exists only so that a broken constant stops start-up instead of running on.
std::expected<AppConfig, std::string> make_config();

}  // namespace vardeko_lib::config
