/*
 * Implements the shell's desktop services on GLib and the platform layer. Folders are the XDG base
 * folders with the app id appended, and the Downloads folder is created when missing. Targets open
 * with the default handler, and system facts come from the platform layer. Profile listing and
 * removal call `done` before returning.
 */
#include "app/host/shell/desktop_services.h"

#include <gio/gio.h>
#include <glib.h>

#include "platform/profile_store.h"
#include "platform/system.h"

namespace vardeko_lib::shell {

namespace {

// A null or empty base gives an error naming the folder. Otherwise the result is base/app_id, for
// example "/base" and "id" give "/base/id". Nothing is created here.
desktop::Paths::Folder under(const char* base, const std::string& app_id, const char* what) {
  if (base == nullptr || *base == '\0') {
    return std::unexpected(std::string("the ") + what + " folder cannot be determined");
  }
  return std::filesystem::path(base) / app_id;
}

}  // namespace

desktop::Paths::Folder XdgPaths::data_dir() {
  return under(g_get_user_data_dir(), app_id_, "application data");
}

desktop::Paths::Folder XdgPaths::log_dir() {
  auto state = under(g_get_user_state_dir(), app_id_, "log");
  // An error passes through unchanged; otherwise "logs" is appended, so "/state" and "id" give
  // "/state/id/logs".
  if (!state) return state;
  return *state / "logs";
}

desktop::Paths::Folder XdgPaths::download_dir() {
  std::filesystem::path folder;
  if (const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
      downloads != nullptr && *downloads != '\0') {
    folder = downloads;
  } else {
    const char* home = g_get_home_dir();
    if (home == nullptr || *home == '\0') {
      return std::unexpected("the Downloads folder cannot be determined");
    }
    folder = std::filesystem::path(home) / "Downloads";
  }
  // A home need not have its Downloads folder yet (no desktop made it); a
  // page's download or a log archive written into a missing one would fail.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected("the Downloads folder cannot be created: " + error.message());
  return folder;
}

desktop::Outcome GioOpener::open(const std::string& target) {
  GError* error = nullptr;
  std::string uri = target;
  // Only an absolute path becomes a file URI first; any other target is handed on as a URI.
  if (target.starts_with('/')) {
    char* file_uri = g_filename_to_uri(target.c_str(), nullptr, &error);
    // The GError's text is used when set, and the error is cleared so it is freed.
    if (file_uri == nullptr) {
      std::string message = error != nullptr ? error->message : "not a file name";
      g_clear_error(&error);
      return std::unexpected(message);
    }
    uri = file_uri;
    g_free(file_uri);
  }
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    std::string message = error != nullptr ? error->message : "no handler";
    g_clear_error(&error);
    return std::unexpected(message);
  }
  return {};
}

std::int32_t PlatformSystemInfo::utc_offset_minutes() {
  return vardeko_platform::utc_offset_minutes();
}

std::uint64_t PlatformSystemInfo::idle_seconds() { return vardeko_platform::idle_seconds(); }

void ProfileDataStores::list(std::function<void(Listed)> done) {
  auto listed = vardeko_platform::list_profiles(data_folder_);
  // A listing error goes straight to `done`; otherwise each entry's bytes become a ProfileId.
  if (!listed) return done(std::unexpected(listed.error()));
  std::vector<desktop::ProfileId> profiles;
  for (const auto& bytes : *listed) profiles.emplace_back(bytes);
  done(std::move(profiles));
}

void ProfileDataStores::remove(const desktop::ProfileId& profile,
                               std::function<void(Removed)> done) {
  done(vardeko_platform::remove_profile(data_folder_, profile.bytes()));
}

}  // namespace vardeko_lib::shell
