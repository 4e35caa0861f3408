/*
 * Maps each error code to its JSON spelling and its display name through two tables indexed by the
 * enum's value, and builds an error's text, debug and JSON forms from them. Reading an error back
 * goes through the same JSON table, so writing and reading agree on the spelling.
 */
#include "core/kernel/error.h"

#include <array>

#include <fmt/format.h>

namespace vardeko_core::kernel {

namespace {
// Entry i of this table and of kNames belongs to the enumerator with value i, so a new code needs
// an entry at the same place in both.
constexpr std::array<std::string_view, kErrorCodeCount> kJson = {
    "account_not_found", "unknown_recipe",  "invalid_url",     "invalid_name",
    "not_in_trash",      "already_in_trash", "webview_failed", "storage_failed",
    "invalid_proxy",     "invalid_setting", "shortcut_failed", "internal",
};
constexpr std::array<std::string_view, kErrorCodeCount> kNames = {
    "AccountNotFound", "UnknownRecipe",  "InvalidUrl",     "InvalidName",
    "NotInTrash",      "AlreadyInTrash", "WebviewFailed",  "StorageFailed",
    "InvalidProxy",    "InvalidSetting", "ShortcutFailed", "Internal",
};
}  // namespace

// Indexes by the enum value without a range check: code must be one of the declared enumerators.
std::string_view code_json(ErrorCode code) { return kJson[static_cast<std::size_t>(code)]; }
std::string_view code_name(ErrorCode code) { return kNames[static_cast<std::size_t>(code)]; }

// Linear search over the twelve JSON spellings; a display name such as "Internal" or any other
// text gives nullopt.
std::optional<ErrorCode> code_from_json(std::string_view text) {
  for (std::size_t i = 0; i < kJson.size(); ++i)
    if (kJson[i] == text) return static_cast<ErrorCode>(i);
  return std::nullopt;
}

std::string AppError::text() const {
  // No detail gives the bare name; an empty detail still adds the separator, giving "Internal: ".
  if (!detail) return std::string(code_name(code));
  return fmt::format("{}: {}", code_name(code), *detail);
}

std::string AppError::debug() const {
  // The detail is written as a JSON string inside Some(…), so its quotes and escapes show in the
  // log line.
  return fmt::format("AppError {{ code: {}, detail: {} }}", code_name(code),
                     detail ? fmt::format("Some({})", dump(Json(*detail))) : std::string("None"));
}

Json to_json(const AppError& error) {
  Json j = Json::object();
  j["code"] = code_json(error.code);
  // Written only when present, so an empty detail still appears as "detail":"".
  if (error.detail) j["detail"] = *error.detail;
  return j;
}

Read<AppError> read_app_error(const Json& value) {
  AppError out;
  // The index read_variant_name finds in kJson becomes the code, which relies on the table order
  // matching the enum.
  auto read_code = [](const Json& j) -> Read<ErrorCode> {
    auto i = read_variant_name(j, kJson);
    if (!i) return std::unexpected(i.error());
    return static_cast<ErrorCode>(*i);
  };
  // The code must be present; a missing detail leaves out.detail empty.
  if (auto err = read_record(value, {.expecting = "struct AppError"},
                             {required("code", out.code, read_code),
                              optional("detail", out.detail, read_string)}))
    return std::unexpected(*err);
  return out;
}

}  // namespace vardeko_core::kernel
