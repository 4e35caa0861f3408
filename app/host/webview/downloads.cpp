#include "app/host/webview/downloads.h"

#include <string>
#include <system_error>

namespace vardeko_lib::webview {
namespace {

bool taken(const std::filesystem::path& path) {
  std::error_code error;
  // A dangling link is taken too: writing through it would land elsewhere.
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

}  // namespace

std::filesystem::path download_path(const std::optional<std::filesystem::path>& folder,
                                    std::string_view proposed) {
  std::filesystem::path name = std::filesystem::path(std::string(proposed)).filename();
  if (name.empty() || name == "." || name == "..") name = std::string(kFallbackDownloadName);
  const std::filesystem::path dir = folder.value_or(".");

  std::filesystem::path path = dir / name;
  if (!taken(path)) return path;
  const std::string stem = name.stem().string();
  const std::string extension = name.extension().string();
  for (unsigned long long n = 1;; ++n) {
    path = dir / (stem + " (" + std::to_string(n) + ")" + extension);
    if (!taken(path)) return path;
  }
}

}  // namespace vardeko_lib::webview
