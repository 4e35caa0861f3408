#include "app/host/webview/downloads.h"

#include <unistd.h>

#include <string>
#include <system_error>

namespace vardeko_lib::webview {
namespace {

namespace fs = std::filesystem;

std::expected<bool, std::string> taken(const fs::path& path) {
  std::error_code error;
  // A dangling link is taken too: writing through it would land elsewhere.
  const auto type = fs::symlink_status(path, error).type();
  if (type == fs::file_type::not_found) return false;
  // Not knowing is not "taken": a name the file system refuses would be
  // refused with every number after it as well.
  if (error) return std::unexpected(error.message());
  return true;
}

// The first bytes of the text, at most `limit`, ending on a character boundary.
std::string cut(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// stem + suffix + extension within the limit: the stem gives way first; an
// extension too long to keep beside the suffix is cut with the stem as one.
std::string fit(const std::string& stem, const std::string& suffix, const std::string& extension,
                std::size_t limit) {
  if (stem.size() + suffix.size() + extension.size() <= limit) return stem + suffix + extension;
  if (extension.size() + suffix.size() < limit) {
    return cut(stem, limit - suffix.size() - extension.size()) + suffix + extension;
  }
  return cut(stem + extension, limit > suffix.size() ? limit - suffix.size() : 0) + suffix;
}

}  // namespace

std::size_t file_name_limit(const fs::path& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

std::expected<fs::path, std::string> download_path(const std::optional<fs::path>& folder,
                                                   std::string_view proposed,
                                                   std::size_t name_limit) {
  fs::path name = fs::path(std::string(proposed)).filename();
  if (name.empty() || name == "." || name == "..") name = std::string(kFallbackDownloadName);
  const fs::path dir = folder.value_or(".");
  const std::string stem = name.stem().string();
  const std::string extension = name.extension().string();

  for (unsigned n = 0; n <= kMaxNumberedNames; ++n) {
    const std::string suffix = n == 0 ? "" : " (" + std::to_string(n) + ")";
    const fs::path path = dir / fit(stem, suffix, extension, name_limit);
    auto is_taken = taken(path);
    if (!is_taken) return std::unexpected(is_taken.error());
    if (!*is_taken) return path;
  }
  return std::unexpected("no free name for " + name.string());
}

}  // namespace vardeko_lib::webview
