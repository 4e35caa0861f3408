/*
 * Turns a 16-byte profile into its folder name and back, and builds the folder's paths from that
 * name. Listing keeps only real directories whose names parse back to bytes, sorted by name, so
 * stray files, links and other folders are passed over. Removal asks the registry of live web
 * contexts first and refuses while one still uses the folder.
 */
#include "platform/profile_store.h"

#include <algorithm>
#include <system_error>

#include "platform/profile_registry.h"

namespace vardeko_platform {
namespace {

constexpr std::size_t kNameLength = 36;

// The four hyphens of the 36-character text: 8 hex digits, then 4, 4, 4 and 12.
bool is_dash_position(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string profile_folder_name(const ProfileBytes& profile) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(kNameLength);
  for (std::size_t i = 0; i < profile.size(); ++i) {
    // A hyphen goes before bytes 4, 6, 8 and 10, which puts it at characters 8, 13, 18 and 23,
    // exactly where the parser expects one.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[profile[i] >> 4];
    out += kHex[profile[i] & 0xF];
  }
  return out;
}

std::optional<ProfileBytes> parse_profile_folder_name(std::string_view name) {
  if (name.size() != kNameLength) return std::nullopt;
  ProfileBytes bytes{};
  std::size_t nibble = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (is_dash_position(i)) {
      if (name[i] != '-') return std::nullopt;
      continue;
    }
    int value = hex_value(name[i]);
    if (value < 0) return std::nullopt;
    // Each digit shifts into the byte that two digits share: for "12", byte 0 becomes 0x1, then
    // 0x12.
    bytes[nibble / 2] = static_cast<std::uint8_t>((bytes[nibble / 2] << 4) | value);
    ++nibble;
  }
  return bytes;
}

ProfilePaths profile_paths(const std::filesystem::path& data_folder, const ProfileBytes& profile) {
  std::filesystem::path root = data_folder / profile_folder_name(profile);
  return {root, root / "data", root / "cache", root / "cookies.sqlite"};
}

std::expected<std::vector<ProfileBytes>, std::string> list_profiles(
    const std::filesystem::path& data_folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(data_folder, ec);
  if (ec == std::errc::no_such_file_or_directory) return std::vector<ProfileBytes>{};
  if (ec) return std::unexpected(data_folder.string() + ": " + ec.message());
  std::vector<std::string> names;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    // A symbolic link is never taken for a profile: removing it would not
    // remove the data it points to.
    if (it->is_directory(type_ec) && !it->is_symlink(type_ec)) {
      names.push_back(it->path().filename().string());
    }
  }
  if (ec) return std::unexpected(data_folder.string() + ": " + ec.message());
  // Lowercase hex digits sort in ASCII as their values do, and the hyphens sit at the same places,
  // so name order is also byte order.
  std::ranges::sort(names);
  std::vector<ProfileBytes> profiles;
  for (const std::string& name : names) {
    if (auto bytes = parse_profile_folder_name(name)) profiles.push_back(*bytes);
  }
  return profiles;
}

std::expected<void, std::string> remove_profile(const std::filesystem::path& data_folder,
                                                const ProfileBytes& profile) {
  std::filesystem::path root = profile_paths(data_folder, profile).root;
  if (profile_in_use(root)) return std::unexpected("data store in use");
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

}  // namespace vardeko_platform
