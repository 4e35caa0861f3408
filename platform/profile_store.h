#pragma once
// Where each account's web data lives on disk. A profile is one folder named
// by its UUID (lowercase, hyphenated) under the application's data folder:
//   <data folder>/<uuid>/data            WebKit's base data folder
//   <data folder>/<uuid>/cache           WebKit's base cache folder
//   <data folder>/<uuid>/cookies.sqlite  the cookie jar
// Other entries of the data folder (the state file and its neighbours) are
// never taken for profiles.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardeko_platform {

using ProfileBytes = std::array<std::uint8_t, 16>;

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lowercase hexadecimal.
std::string profile_folder_name(const ProfileBytes& profile);

// The inverse; only the exact form above is accepted, so that each profile has
// one folder name.
std::optional<ProfileBytes> parse_profile_folder_name(std::string_view name);

struct ProfilePaths {
  std::filesystem::path root;  // <data folder>/<uuid>
  std::filesystem::path data;
  std::filesystem::path cache;
  std::filesystem::path cookies;
};

ProfilePaths profile_paths(const std::filesystem::path& data_folder, const ProfileBytes& profile);

// The profiles that have a folder, in the order of their names. A data folder
// that does not exist yet holds none; any other reading error is returned.
std::expected<std::vector<ProfileBytes>, std::string> list_profiles(
    const std::filesystem::path& data_folder);

// Deletes the profile's folder with everything in it; a missing folder is no
// error. Refused with "data store in use" while a web context of this layer
// still uses the profile, so a store is never pulled from under a live view.
std::expected<void, std::string> remove_profile(const std::filesystem::path& data_folder,
                                                const ProfileBytes& profile);

}  // namespace vardeko_platform
