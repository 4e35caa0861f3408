#pragma once
// The closed list of error codes and the error value of every fallible operation.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/kernel/json.h"

namespace vardeko_core::kernel {

enum class ErrorCode : std::uint8_t {
  AccountNotFound,
  UnknownRecipe,
  InvalidUrl,
  InvalidName,
  NotInTrash,
  AlreadyInTrash,
  WebviewFailed,
  StorageFailed,
  InvalidProxy,
  InvalidSetting,
  ShortcutFailed,
  Internal,
};
inline constexpr std::size_t kErrorCodeCount = 12;

// "account_not_found", …
std::string_view code_json(ErrorCode code);
// AccountNotFound, …
std::string_view code_name(ErrorCode code);
std::optional<ErrorCode> code_from_json(std::string_view text);

struct AppError {
  ErrorCode code = ErrorCode::Internal;
  std::optional<std::string> detail;

  AppError() = default;
  explicit AppError(ErrorCode c) : code(c) {}
  AppError(ErrorCode c, std::string d) : code(c), detail(std::move(d)) {}

  // The name alone, or the name, ": " and the detail.
  std::string text() const;
  // Diagnostic form for log lines.
  std::string debug() const;

  friend bool operator==(const AppError&, const AppError&) = default;
};

// {"code": …, "detail": …}, "detail" left out when absent.
Json to_json(const AppError& error);
Read<AppError> read_app_error(const Json& value);

}  // namespace vardeko_core::kernel
