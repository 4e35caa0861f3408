/*
 * Installs its own Logger as the process-wide one until destruction, when the previous logger is
 * restored. The logger's console sink strips each line and stores it under mutex_. Captures that
 * nest must be destroyed in reverse order, since each restores the one it replaced.
 */
#include "app/host/fakes/log_capture.h"

#include <algorithm>

namespace vardeko_lib::fakes {

LogCapture::LogCapture(std::string_view filter) {
  logging::Logger::Options options;
  // The filter text must parse; the result is dereferenced without a check.
  options.filter = *logging::Filter::parse(filter);
  options.console = [this](std::string_view line) {
    // Drop the timestamp and the line break.
    auto space = line.find(' ');
    // Everything up to the first space is dropped, then any padding. Example: "<time>  INFO t:
    // m\n" becomes "INFO t: m".
    std::string_view rest = line.substr(space + 1);
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    if (rest.ends_with('\n')) rest.remove_suffix(1);
    std::lock_guard lock(mutex_);
    lines_.emplace_back(rest);
  };
  logger_ = std::make_unique<logging::Logger>(std::move(options));
  previous_ = logging::replace_for_testing(logger_.get());
}

LogCapture::~LogCapture() { logging::replace_for_testing(previous_); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::size_t LogCapture::count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  // Counts lines containing the text, not how often it occurs.
  return static_cast<std::size_t>(std::ranges::count_if(
      lines_, [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

}  // namespace vardeko_lib::fakes
