#pragma once
// One-off messages for the user.
#include <string>
#include <variant>

#include "core/kernel/error.h"
#include "core/kernel/id.h"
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
// A reload of the account did not go through, and the page from before it
// is still shown and works: no failure to open the page, which is there.
struct ReloadFailed {
  kernel::AccountId id;
  friend bool operator==(const ReloadFailed&, const ReloadFailed&) = default;
};
}  // namespace notice

using Notice = std::variant<notice::Error, notice::LogsExported, notice::ReloadFailed>;

// {"kind":"error","error":…}, {"kind":"logsExported","path":…} or
// {"kind":"reloadFailed","id":…}
kernel::Json to_json(const Notice& notice);

}  // namespace vardeko_core::app
