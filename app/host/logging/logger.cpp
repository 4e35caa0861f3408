#include "app/host/logging/logger.h"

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

}  // namespace

Logger::Logger(Options options) : options_(std::move(options)) {
  if (!options_.console) options_.console = write_stderr;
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
