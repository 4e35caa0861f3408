#include "app/host/logging/logger.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace vardeko_lib::logging {

namespace {

std::atomic<Logger*> g_logger{nullptr};

void write_stderr(std::string_view line) {
  while (!line.empty()) {
    ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    line.remove_prefix(static_cast<std::size_t>(n));
  }
}

// One attempt to write the line to standard error that never blocks. Setting
// O_NONBLOCK on descriptor 2 would change the open file description that
// other threads and processes share, and their blocking writes would then
// fail; so a socket is sent to with MSG_DONTWAIT, and a pipe, a terminal or
// any other device is opened anew through /proc with O_NONBLOCK of its own.
// A named pipe that nobody reads any more then fails to open (ENXIO); an
// unnamed one opens, and the write fails with EPIPE and raises SIGPIPE. A
// regular file, where a write waits for no reader, is written to through
// descriptor 2 itself: a description of our own would write at its own
// offset, and the shared description's next write (a sanitizer's report after
// a fatal signal) would then overwrite the line. Async-signal-safe.
void write_stderr_without_waiting(std::string_view line) {
  struct stat status{};
  if (::fstat(STDERR_FILENO, &status) != 0) return;
  if (S_ISREG(status.st_mode)) {
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    return;
  }
  if (S_ISSOCK(status.st_mode)) {
    (void)!::send(STDERR_FILENO, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    return;
  }
  const int fd = ::open("/proc/self/fd/2", O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace

Logger::Logger(Options options) : options_(std::move(options)) {
  if (!options_.console) {
    options_.console = write_stderr;
    console_is_stderr_ = true;
  }
}

void Logger::log(Level level, std::string_view target, std::string_view message, Fields fields) {
  if (!enabled(level, target)) return;
  auto now = options_.clock->now();
  std::string plain = format_line(now, level, target, message, fields, false);
  if (options_.colour)
    options_.console(format_line(now, level, target, message, fields, true));
  else
    options_.console(plain);
  if (options_.file) options_.file->write(now, plain);
}

std::optional<Logger::Prepared> Logger::prepare(desktop::TimePoint time, Level level,
                                                std::string_view target, std::string_view message,
                                                Fields fields) const {
  if (!enabled(level, target)) return std::nullopt;
  Prepared record;
  record.plain = format_line(time, level, target, message, fields, false);
  record.console =
      options_.colour ? format_line(time, level, target, message, fields, true) : record.plain;
  return record;
}

void Logger::write_without_waiting(std::string_view console, std::string_view plain) {
  if (console_is_stderr_)
    write_stderr_without_waiting(console);
  else
    options_.console(console);
  if (options_.file) options_.file->try_write(plain);
}

bool install(std::unique_ptr<Logger> logger) {
  Logger* expected = nullptr;
  if (!g_logger.compare_exchange_strong(expected, logger.get(), std::memory_order_acq_rel))
    return false;
  (void)logger.release();  // lives until the process ends
  return true;
}

Logger* current() { return g_logger.load(std::memory_order_acquire); }

Logger* replace_for_testing(Logger* logger) {
  return g_logger.exchange(logger, std::memory_order_acq_rel);
}

void log(Level level, std::string_view target, std::string_view message,
         std::initializer_list<Field> fields) {
  if (Logger* logger = current())
    logger->log(level, target, message, Fields(fields.begin(), fields.size()));
}

bool enabled(Level level, std::string_view target) {
  Logger* logger = current();
  return logger != nullptr && logger->enabled(level, target);
}

}  // namespace vardeko_lib::logging
