/*
 * Works out and sets the soft limit of open files. raise_open_file_limit reads the current limits
 * and the kernel's per-process ceiling from /proc, and leaves the choice to
 * raised_open_file_limit. It calls setrlimit only when the soft limit changes, and a failure on
 * the way leaves the limit as it was.
 */
#include "platform/open_file_limit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>

namespace vardeko_platform {
namespace {

// A count of files: a decimal number above 0, with the line's end after it.
std::optional<rlim_t> read_count(std::string_view text) {
  // The newline that ends the /proc file is dropped; "0", a sign, trailing text or a number too
  // large for rlim_t give nothing.
  if (text.ends_with('\n')) text.remove_suffix(1);
  rlim_t count = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc() || end != text.data() + text.size() || count == 0) return std::nullopt;
  return count;
}

}  // namespace

rlim_t raised_open_file_limit(const rlimit& current, std::string_view nr_open) {
  rlim_t wanted = current.rlim_max;
  if (auto most = read_count(nr_open)) {
    wanted = std::min(wanted, *most);
  } else if (wanted == RLIM_INFINITY) {
    return current.rlim_cur;
  }
  return std::max(current.rlim_cur, wanted);
}

void raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  char text[32] = {};
  ssize_t length = 0;
  const int fd = ::open("/proc/sys/fs/nr_open", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    length = std::max<ssize_t>(::read(fd, text, sizeof text), 0);
    ::close(fd);
  }
  const rlim_t soft = raised_open_file_limit(limit, std::string_view(text, length));
  if (soft == limit.rlim_cur) return;
  limit.rlim_cur = soft;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace vardeko_platform
