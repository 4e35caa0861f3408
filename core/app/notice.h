#pragma once
// One-off messages for the user.
#include <string>
#include <variant>

#include "core/kernel/error.h"
#include "core/kernel/json.h"

namespace vardeko_core::app {

namespace notice {
struct Error {
  kernel::AppError error;
  friend bool operator==(const Error&, const Error&) = default;
};
struct LogsExported {
  std::string path;
  friend bool operator==(const LogsExported&, const LogsExported&) = default;
};
}  // namespace notice

using Notice = std::variant<notice::Error, notice::LogsExported>;

// {"kind":"error","error":…} or {"kind":"logsExported","path":…}
kernel::Json to_json(const Notice& notice);

}  // namespace vardeko_core::app
