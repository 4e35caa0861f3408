#include "core/infra/json_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>

#include "core/kernel/overloaded.h"

namespace vardeko_core::infra {

namespace fs = std::filesystem;
using kernel::AppError;
using kernel::ErrorCode;

namespace {

AppError storage_failed(std::string detail) {
  return AppError(ErrorCode::StorageFailed, std::move(detail));
}

AppError system_error(int error) {
  return storage_failed(std::system_category().message(error));
}

AppError system_error(const std::error_code& error) { return storage_failed(error.message()); }

// Closes the descriptor when it goes out of scope, unless released.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the error a delayed write may only show here.
  int close() {
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

int sync_fd(int fd) {
  int r;
  do r = ::fsync(fd);
  while (r != 0 && errno == EINTR);
  return r;
}

std::expected<std::string, int> read_all(const fs::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(errno);
  std::string text;
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (n == 0) return text;
    text.append(buf, static_cast<std::size_t>(n));
  }
}

std::expected<void, AppError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error(errno));
    }
    if (n == 0) return std::unexpected(storage_failed("failed to write whole buffer"));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Makes the latest renames in the folder survive a power loss.
std::expected<void, AppError> sync_folder(const fs::path& folder) {
  Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(system_error(errno));
  // Some file systems cannot sync a folder at all; there is nothing more to do there.
  if (sync_fd(fd.get()) != 0 && errno != EINVAL) return std::unexpected(system_error(errno));
  return {};
}

std::uint64_t seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

bool taken(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

// "state.broken-<seconds>.json" beside the state file; when that name or its
// ".bak" is taken already (a file set aside earlier in the same second),
// "state.broken-<seconds>-1.json", "-2", …, so no set-aside file is replaced.
fs::path broken_path(const fs::path& state, std::uint64_t seconds) {
  const std::string stem = state.stem().string() + ".broken-" + std::to_string(seconds);
  for (std::uint64_t n = 0;; ++n) {
    fs::path path = state.parent_path() /
                    (stem + (n == 0 ? "" : "-" + std::to_string(n)) + state.extension().string());
    fs::path backup = path;
    if (!taken(path) && !taken(backup.replace_extension("json.bak"))) return path;
  }
}

std::string newer_version_detail(std::uint64_t version) {
  return "state.json is from a newer Vardeko (schema " + std::to_string(version) + ")";
}

}  // namespace

JsonStore::JsonStore(fs::path folder) : path_(std::move(folder) / "state.json") {}

fs::path JsonStore::backup_path() const {
  fs::path p = path_;
  return p.replace_extension("json.bak");
}

fs::path JsonStore::temp_path() const {
  fs::path p = path_;
  return p.replace_extension("json.tmp");
}

ReadOutcome JsonStore::read(const fs::path& path) {
  auto text = read_all(path);
  if (!text) {
    if (text.error() == ENOENT) return read_outcome::Missing{};
    return read_outcome::Failed{system_error(text.error())};
  }
  auto value = kernel::parse(*text, 128, kernel::DuplicateKeys::LastWins);
  if (!value) return read_outcome::Failed{storage_failed(value.error())};
  if (auto newer = app::newer_version(*value))
    return read_outcome::Failed{storage_failed(newer_version_detail(*newer))};
  auto persisted = app::read_persisted(*value);
  if (!persisted) return read_outcome::Failed{storage_failed(persisted.error())};
  return read_outcome::Read{std::move(*persisted)};
}

std::expected<app::Persisted, AppError> JsonStore::load() {
  using Result = std::expected<app::Persisted, AppError>;
  auto state = read(path_);
  if (auto* r = std::get_if<read_outcome::Read>(&state)) return std::move(r->persisted);
  auto backup = read(backup_path());
  return std::visit(
      kernel::overloaded{
          [&](read_outcome::Missing&) -> Result {
            if (auto* f = std::get_if<read_outcome::Failed>(&state)) return std::unexpected(f->error);
            return app::Persisted::make_default();
          },
          [&](read_outcome::Failed& f) -> Result {
            if (auto* sf = std::get_if<read_outcome::Failed>(&state)) return std::unexpected(sf->error);
            return std::unexpected(std::move(f.error));
          },
          [&](read_outcome::Read& r) -> Result {
            if (std::holds_alternative<read_outcome::Failed>(state)) {
              // The next save would copy this unreadable file over the good
              // backup, and a crash before its rename would then leave nothing
              // readable. Keep it for the user under another name instead.
              std::error_code ignored;
              fs::rename(path_, broken_path(path_, seconds_now()), ignored);
            }
            return std::move(r.persisted);
          },
      },
      backup);
}

std::expected<void, AppError> JsonStore::save(const app::Persisted& persisted) {
  const fs::path folder = path_.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(system_error(ec));
  }

  const std::string buffer = app::write_persisted(persisted);

  const fs::path temp = temp_path();
  {
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) return std::unexpected(system_error(errno));
    if (auto written = write_all(fd.get(), buffer); !written) return written;
    // The contents must be on disk before the rename makes them the state file,
    // or a power loss could leave an empty "state.json".
    if (sync_fd(fd.get()) != 0) return std::unexpected(system_error(errno));
    if (fd.close() != 0) return std::unexpected(system_error(errno));
  }

  std::error_code ec;
  if (fs::exists(path_, ec)) {
    fs::copy_file(path_, backup_path(), fs::copy_options::overwrite_existing, ec);
    if (ec) return std::unexpected(system_error(ec));
  } else if (ec) {
    return std::unexpected(system_error(ec));
  }

  if (::rename(temp.c_str(), path_.c_str()) != 0) return std::unexpected(system_error(errno));
  // The new state is in place now, but until the folder is synced a power loss
  // may still undo the rename: a failure here is reported like any other.
  return sync_folder(folder);
}

void JsonStore::quarantine() const {
  const std::uint64_t seconds = seconds_now();
  const fs::path broken = broken_path(path_, seconds);
  std::error_code ignored;
  fs::rename(path_, broken, ignored);
  // The host quarantines after a failed load, so the backup is missing or
  // unreadable too; an unreadable one would be overwritten by the second save.
  if (std::holds_alternative<read_outcome::Failed>(read(backup_path()))) {
    fs::path broken_backup = broken;
    fs::rename(backup_path(), broken_backup.replace_extension("json.bak"), ignored);
  }
}

}  // namespace vardeko_core::infra
