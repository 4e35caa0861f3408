#include "app/host/logging/daily_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace vardeko_lib::logging {

namespace {

constexpr std::string_view kPrefix = "vardeko.";
constexpr std::string_view kSuffix = ".log";

bool is_daily_name(std::string_view name) {
  // vardeko.YYYY-MM-DD.log
  if (name.size() != kPrefix.size() + 10 + kSuffix.size()) return false;
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  std::string_view date = name.substr(kPrefix.size(), 10);
  for (std::size_t i = 0; i < date.size(); ++i) {
    bool dash = i == 4 || i == 7;
    if (dash ? date[i] != '-' : (date[i] < '0' || date[i] > '9')) return false;
  }
  return true;
}

std::expected<int, std::string> open_append(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(fmt::format("{}: {}", path.string(), std::strerror(errno)));
  return fd;
}

void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // disk full or gone: the rest of the line is lost
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Holds the file's busy flag for a scope. Another thread holds it only for a
// try_write's one write, which never waits itself, so spinning is short.
class Busy {
 public:
  explicit Busy(std::atomic_flag& flag) : flag_(flag) {
    while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  ~Busy() { flag_.clear(std::memory_order_release); }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  std::atomic_flag& flag_;
};

}  // namespace

std::string daily_file_name(desktop::TimePoint time) {
  using namespace std::chrono;
  year_month_day date{floor<days>(time)};
  return fmt::format("{}{:04}-{:02}-{:02}{}", kPrefix, static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     kSuffix);
}

std::expected<std::unique_ptr<DailyFile>, std::string> DailyFile::open(
    std::filesystem::path folder, desktop::TimePoint now) {
  std::string name = daily_file_name(now);
  auto fd = open_append(folder / name);
  if (!fd) return std::unexpected(fd.error());
  std::unique_ptr<DailyFile> file(new DailyFile(std::move(folder), std::move(name), *fd));
  file->prune();
  return file;
}

DailyFile::DailyFile(std::filesystem::path folder, std::string name, int fd)
    : folder_(std::move(folder)), name_(std::move(name)), fd_(fd) {}

DailyFile::~DailyFile() { ::close(fd_); }

void DailyFile::write(desktop::TimePoint time, std::string_view line) {
  std::lock_guard lock(mutex_);
  std::string name = daily_file_name(time);
  if (name != name_) {
    // A new day: start its file. Should that fail, the line still goes to
    // the previous file and the next write tries again.
    if (auto fd = open_append(folder_ / name)) {
      int old;
      {
        Busy busy(busy_);
        old = std::exchange(fd_, *fd);
      }
      ::close(old);
      name_ = std::move(name);
      prune();
    }
  }
  Busy busy(busy_);
  write_all(fd_, line);
}

bool DailyFile::try_write(std::string_view line) {
  if (busy_.test_and_set(std::memory_order_acquire)) return false;
  const bool whole = ::write(fd_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  busy_.clear(std::memory_order_release);
  return whole;
}

void DailyFile::prune() const {
  std::error_code ec;
  std::vector<std::string> names;
  std::filesystem::directory_iterator it(folder_, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (is_daily_name(name)) names.push_back(std::move(name));
  }
  if (ec || names.size() <= kKeptFiles) return;
  // The names sort by date. The open file stays even when the clock has gone
  // back behind files of later days.
  std::sort(names.begin(), names.end());
  std::size_t excess = names.size() - kKeptFiles;
  for (std::size_t i = 0; i < names.size() && excess > 0; ++i) {
    if (names[i] == name_) continue;
    std::filesystem::remove(folder_ / names[i], ec);
    --excess;
  }
}

}  // namespace vardeko_lib::logging
