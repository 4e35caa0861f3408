#include "app/host/webview/downloads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace vardeko_lib::webview {
namespace {

namespace fs = std::filesystem;

// Creates the file, empty, only when nothing is there yet (a dangling link
// counts as something: writing through it would land elsewhere). False when
// the name is taken; an error for any other refusal, since a name the file
// system refuses would be refused with every number after it as well.
std::expected<bool, std::string> create_new(const fs::path& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno == EEXIST) return false;
  return std::unexpected(std::error_code(errno, std::generic_category()).message());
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

std::expected<fs::path, std::string> DownloadNames::reserve(const fs::path& folder,
                                                            std::string_view proposed,
                                                            std::size_t name_limit) {
  fs::path name = fs::path(std::string(proposed)).filename();
  if (name.empty() || name == "." || name == "..") name = std::string(kFallbackDownloadName);
  const std::string stem = name.stem().string();
  const std::string extension = name.extension().string();

  std::lock_guard lock(mutex_);
  for (unsigned n = 0; n <= kMaxNumberedNames; ++n) {
    const std::string suffix = n == 0 ? "" : " (" + std::to_string(n) + ")";
    const fs::path path = folder / fit(stem, suffix, extension, name_limit);
    // A download still in progress keeps its name even when its file is
    // briefly gone (the engine may replace it while it writes).
    if (held_.contains(path)) continue;
    auto created = create_new(path);
    if (!created) return std::unexpected(created.error());
    if (*created) {
      held_.insert(path);
      return path;
    }
  }
  return std::unexpected("no free name for " + name.string());
}

void DownloadNames::release(const fs::path& path, bool saved) {
  std::lock_guard lock(mutex_);
  if (held_.erase(path) == 0 || saved) return;
  struct stat info{};
  if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
    ::unlink(path.c_str());
  }
}

}  // namespace vardeko_lib::webview
