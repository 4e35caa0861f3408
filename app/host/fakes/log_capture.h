#pragma once
// Catches the process-wide log for the length of a test: every record, of any
// level and target, as its plain line without the timestamp.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/host/logging/logger.h"

namespace vardeko_lib::fakes {

class LogCapture {
 public:
  explicit LogCapture(std::string_view filter = "trace");
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // "LEVEL target: message name=value…", e.g. "ERROR vardeko_lib::persister:
  // saving state failed error=StorageFailed: disk full".
  std::vector<std::string> lines() const;
  // How many lines contain `text`.
  std::size_t count(std::string_view text) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::unique_ptr<logging::Logger> logger_;
  logging::Logger* previous_ = nullptr;
};

}  // namespace vardeko_lib::fakes
