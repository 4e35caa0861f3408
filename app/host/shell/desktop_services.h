#pragma once
// The desktop services the shell provides on GLib and the platform layer: the
// application's folders, the link opener, the system facts for Boot and Tick,
// and the accounts' web data stores on disk.
#include <filesystem>
#include <string>

#include "app/host/desktop/services.h"
#include "app/host/desktop/webviews.h"

namespace vardeko_lib::shell {

// data: $XDG_DATA_HOME/<app id>; logs: $XDG_STATE_HOME/<app id>/logs;
// downloads: the XDG download folder, else ~/Downloads.
class XdgPaths final : public desktop::Paths {
 public:
  explicit XdgPaths(std::string app_id) : app_id_(std::move(app_id)) {}
  Folder data_dir() override;
  Folder log_dir() override;
  Folder download_dir() override;

 private:
  std::string app_id_;
};

// Opens an address, or a folder given as an absolute path, with the
// desktop's default handler.
class GioOpener final : public desktop::Opener {
 public:
  desktop::Outcome open(const std::string& target) override;
};

class PlatformSystemInfo final : public desktop::SystemInfo {
 public:
  std::int32_t utc_offset_minutes() override;
  std::uint64_t idle_seconds() override;
};

// The profiles' folders under the data folder; answers at once, on the
// calling thread.
class ProfileDataStores final : public desktop::DataStores {
 public:
  explicit ProfileDataStores(std::filesystem::path data_folder)
      : data_folder_(std::move(data_folder)) {}
  void list(std::function<void(Listed)> done) override;
  void remove(const desktop::ProfileId& profile, std::function<void(Removed)> done) override;

 private:
  std::filesystem::path data_folder_;
};

}  // namespace vardeko_lib::shell
