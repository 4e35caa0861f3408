/*
 * Reads a front-end command from JSON into UiCommand and turns it into the core's Command. A tag,
 * taken from "type" in the object form or from the first element in the array form, is looked up
 * in kTags to give a variant index. kReaders holds one read_variant per index, and each one reads
 * its variant's fields through the matching fields overload with kernel::read_record. into_command
 * then maps each variant onto a single module command, or a menu command for zoom.
 */
#include "core/app/ui_command.h"

#include <array>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "core/kernel/overloaded.h"

namespace vardeko_core::app {

namespace {

using kernel::Field;
using kernel::Json;
using kernel::Read;
using kernel::optional;
using kernel::required;
namespace uc = ui_command;

// The tags in variant order: the order of the list in the unknown-tag message.
constexpr std::array<std::string_view, 30> kTags = {
    "createAccount", "renameAccount", "updateAccount", "setProxy", "testProxy",
    "reorderAccounts", "trashAccount", "restoreAccount", "purgeAccount", "emptyTrash",
    "activate", "showHome", "reload", "setViewport", "cover",
    "find", "zoom", "detach", "attach", "setMuted",
    "pauseNotifications", "setQuietHours", "setHideContent", "setSidebar", "updateSettings",
    "setLock", "lock", "unlock", "openLogFolder", "exportLogs",
};

// The variants' own names, used in the messages of the array form.
constexpr std::array<std::string_view, 30> kVariants = {
    "CreateAccount", "RenameAccount", "UpdateAccount", "SetProxy", "TestProxy",
    "ReorderAccounts", "TrashAccount", "RestoreAccount", "PurgeAccount", "EmptyTrash",
    "Activate", "ShowHome", "Reload", "SetViewport", "Cover",
    "Find", "Zoom", "Detach", "Attach", "SetMuted",
    "PauseNotifications", "SetQuietHours", "SetHideContent", "SetSidebar", "UpdateSettings",
    "SetLock", "Lock", "Unlock", "OpenLogFolder", "ExportLogs",
};

// The index found in this list is cast straight to ZoomStep, so the order here must match that
// enum's order.
constexpr std::array<std::string_view, 3> kSteps = {"in", "out", "reset"};

// Reads a list of account ids, each one checked by read_account_id; the first bad element fails
// the whole list.
Read<std::vector<AccountId>> read_ids(const Json& value) {
  return kernel::read_list<AccountId>(value, kernel::read_account_id);
}

// Each variant's fields, in the order of the array form.
template <class T>
  requires std::is_empty_v<T>
std::vector<Field> fields(T&) {
  return {};
}
// A missing "url" leaves url empty, which the header reads as the recipe's start address.
std::vector<Field> fields(uc::CreateAccount& v) {
  return {required("recipe", v.recipe, kernel::read_string),
          required("name", v.name, kernel::read_string),
          optional("url", v.url, kernel::read_string)};
}
std::vector<Field> fields(uc::RenameAccount& v) {
  return {required("id", v.id, kernel::read_account_id),
          required("name", v.name, kernel::read_string)};
}
std::vector<Field> fields(uc::UpdateAccount& v) {
  return {required("id", v.id, kernel::read_account_id),
          required("patch", v.patch, accounts::read_account_patch)};
}
std::vector<Field> fields(uc::SetProxy& v) {
  // A missing "proxy" leaves nullopt, which asks for the proxy to be removed.
  return {required("id", v.id, kernel::read_account_id),
          optional("proxy", v.proxy, accounts::read_proxy_input)};
}
// The eight variants that carry just an id share one overload through this concept.
template <class T>
concept IdOnly = std::is_same_v<T, uc::TestProxy> || std::is_same_v<T, uc::TrashAccount> ||
                 std::is_same_v<T, uc::RestoreAccount> || std::is_same_v<T, uc::PurgeAccount> ||
                 std::is_same_v<T, uc::Activate> || std::is_same_v<T, uc::Reload> ||
                 std::is_same_v<T, uc::Detach> || std::is_same_v<T, uc::Attach>;
template <IdOnly T>
std::vector<Field> fields(T& v) {
  return {required("id", v.id, kernel::read_account_id)};
}
std::vector<Field> fields(uc::ReorderAccounts& v) { return {required("ids", v.ids, read_ids)}; }
std::vector<Field> fields(uc::SetViewport& v) { return {required("rect", v.rect, kernel::read_rect)}; }
std::vector<Field> fields(uc::Cover& v) { return {required("covered", v.covered, kernel::read_bool)}; }
std::vector<Field> fields(uc::Find& v) {
  return {required("id", v.id, kernel::read_account_id),
          required("query", v.query, kernel::read_string),
          required("backwards", v.backwards, kernel::read_bool)};
}
std::vector<Field> fields(uc::Zoom& v) { return {required("step", v.step, read_zoom_step)}; }
std::vector<Field> fields(uc::SetMuted& v) {
  return {required("id", v.id, kernel::read_account_id),
          required("muted", v.muted, kernel::read_bool)};
}
std::vector<Field> fields(uc::PauseNotifications& v) {
  // A missing "minutes" leaves nullopt, the resume case.
  return {optional("minutes", v.minutes, kernel::read_int<std::uint32_t>)};
}
std::vector<Field> fields(uc::SetQuietHours& v) {
  return {optional("quiet", v.quiet, notifications::read_quiet_hours)};
}
std::vector<Field> fields(uc::SetHideContent& v) { return {required("hide", v.hide, kernel::read_bool)}; }
std::vector<Field> fields(uc::SetSidebar& v) { return {required("mode", v.mode, settings::read_sidebar_mode)}; }
std::vector<Field> fields(uc::UpdateSettings& v) {
  return {required("patch", v.patch, settings::read_settings_patch)};
}
std::vector<Field> fields(uc::SetLock& v) { return {required("lock", v.lock, security::read_lock_settings)}; }

// Gives "0 elements", "1 element" and "2 elements", so the counts in messages read as English.
std::string elements(std::size_t n) { return fmt::format("{} element{}", n, n == 1 ? "" : "s"); }

// Reads variant I's fields from the command object, or from the array of the
// values that follow the tag.
template <std::size_t I>
Read<UiCommand> read_variant(const Json& body) {
  // A default-built alternative: the Field entries in f point into its members, and read_record
  // fills them through f.
  std::variant_alternative_t<I, UiCommand::Value> v;
  std::vector<Field> f = fields(v);
  static const kernel::RecordShape shape{
      .expecting = "internally tagged enum UiCommand",
      .short_length = fmt::format("struct variant UiCommand::{} with {}", kVariants[I], elements(f.size())),
      .long_length = [](std::size_t total, std::size_t count) {
        // Builds the too-many-elements message from the two counts that read_record passes in.
        return kernel::invalid_length(total, elements(count) + " in sequence");
      },
  };
  if (auto err = kernel::read_record(body, shape, f)) return std::unexpected(*err);
  return UiCommand{std::move(v)};
}

using VariantReader = Read<UiCommand> (*)(const Json&);

template <std::size_t... I>
constexpr std::array<VariantReader, sizeof...(I)> make_readers(std::index_sequence<I...>) {
  // One function pointer per variant index, built at compile time, so a tag index selects its
  // reader with no switch.
  return {&read_variant<I>...};
}

// Sized by kTags, so there are 30 readers; the header's static_assert keeps the variant at 30
// alternatives as well.
constexpr auto kReaders = make_readers(std::make_index_sequence<kTags.size()>{});

}  // namespace

// Accepts the bare name, "out" for example, or an object with exactly one key whose value is null,
// such as {"out": null}; both give index 1.
Read<ZoomStep> read_zoom_step(const Json& value) {
  if (value.is_string()) {
    auto step = kernel::read_variant_name(value, kSteps);
    if (!step) return std::unexpected(step.error());
    return static_cast<ZoomStep>(*step);
  }
  if (value.is_object()) {
    // Both {} and objects with two keys are refused before any key is looked up.
    if (value.size() != 1) return std::unexpected(kernel::invalid_value(value, "map with a single key"));
    // The key is wrapped as a JSON string so that the same name lookup and its messages apply.
    auto step = kernel::read_variant_name(Json(value.begin().key()), kSteps);
    if (!step) return std::unexpected(step.error());
    if (!value.begin().value().is_null())
      return std::unexpected(kernel::invalid_type(value.begin().value(), "unit"));
    return static_cast<ZoomStep>(*step);
  }
  return std::unexpected(kernel::invalid_type(value, "string or map"));
}

Read<UiCommand> UiCommand::from_command(const Json& value) {
  if (value.is_object()) {
    auto tag_value = value.find("type");
    // A missing tag is reported before any field is read.
    if (tag_value == value.end()) return std::unexpected(kernel::missing_field("type"));
    auto tag = kernel::read_variant_name(*tag_value, kTags);
    if (!tag) return std::unexpected(tag.error());
    // The tag itself names no field, so the reader skips it with the other
    // unknown keys.
    return kReaders[*tag](value);
  }
  if (value.is_array()) {
    // An empty array has no tag and is reported as a missing "type", just like the object form.
    if (value.empty()) return std::unexpected(kernel::missing_field("type"));
    auto tag = kernel::read_variant_name(value.front(), kTags);
    if (!tag) return std::unexpected(tag.error());
    // The elements after the tag are copied into a new array and read by position:
    // ["renameAccount","a","b"] reads id "a" and name "b".
    return kReaders[*tag](Json(value.begin() + 1, value.end()));
  }
  // Anything else, such as null, a number or a string, is reported against the whole command type.
  return std::unexpected(kernel::invalid_type(value, "internally tagged enum UiCommand"));
}

// Called on an rvalue, so strings, lists and patches are moved out of the variant and not copied.
Command UiCommand::into_command(AccountId id, ProfileId profile) && {
  return std::visit(
      kernel::overloaded{
          [&](uc::CreateAccount& c) -> Command {
            // The only branch that uses id and profile; every other branch ignores them.
            return accounts::cmd::Create{accounts::NewAccount{
                std::move(id), profile, std::move(c.recipe), std::move(c.name), std::move(c.url)}};
          },
          [](uc::RenameAccount& c) -> Command {
            return accounts::cmd::Rename{std::move(c.id), std::move(c.name)};
          },
          [](uc::UpdateAccount& c) -> Command {
            return accounts::cmd::Update{std::move(c.id), std::move(c.patch)};
          },
          [](uc::SetProxy& c) -> Command {
            return accounts::cmd::SetProxy{std::move(c.id), std::move(c.proxy)};
          },
          [](uc::TestProxy& c) -> Command { return network::cmd::Test{std::move(c.id)}; },
          [](uc::ReorderAccounts& c) -> Command { return accounts::cmd::Reorder{std::move(c.ids)}; },
          [](uc::TrashAccount& c) -> Command { return accounts::cmd::Trash{std::move(c.id)}; },
          [](uc::RestoreAccount& c) -> Command { return accounts::cmd::Restore{std::move(c.id)}; },
          [](uc::PurgeAccount& c) -> Command { return accounts::cmd::Purge{std::move(c.id)}; },
          [](uc::EmptyTrash&) -> Command { return accounts::cmd::EmptyTrash{}; },
          [](uc::Activate& c) -> Command { return sessions::cmd::Activate{std::move(c.id)}; },
          [](uc::ShowHome&) -> Command { return sessions::cmd::ShowHome{}; },
          [](uc::Reload& c) -> Command { return sessions::cmd::Reload{std::move(c.id)}; },
          [](uc::SetViewport& c) -> Command { return sessions::cmd::SetViewport{c.rect}; },
          [](uc::Cover& c) -> Command { return sessions::cmd::Cover{c.covered}; },
          [](uc::Find& c) -> Command {
            return sessions::cmd::Find{std::move(c.id), std::move(c.query), c.backwards};
          },
          [](uc::Zoom& c) -> Command { return command::Menu{menu::Zoom{c.step}}; },
          [](uc::Detach& c) -> Command { return sessions::cmd::Detach{std::move(c.id)}; },
          [](uc::Attach& c) -> Command { return sessions::cmd::Attach{std::move(c.id)}; },
          [](uc::SetMuted& c) -> Command {
            return notifications::cmd::SetMuted{std::move(c.id), c.muted};
          },
          [](uc::PauseNotifications& c) -> Command { return notifications::cmd::Pause{c.minutes}; },
          [](uc::SetQuietHours& c) -> Command { return notifications::cmd::SetQuietHours{c.quiet}; },
          [](uc::SetHideContent& c) -> Command { return notifications::cmd::SetHideContent{c.hide}; },
          [](uc::SetSidebar& c) -> Command { return settings::cmd::SetSidebar{c.mode}; },
          [](uc::UpdateSettings& c) -> Command { return settings::cmd::Update{std::move(c.patch)}; },
          [](uc::SetLock& c) -> Command { return security::cmd::SetSettings{c.lock}; },
          [](uc::Lock&) -> Command { return security::cmd::Lock{}; },
          [](uc::Unlock&) -> Command { return security::cmd::Unlock{}; },
          [](uc::OpenLogFolder&) -> Command { return settings::cmd::OpenLogFolder{}; },
          [](uc::ExportLogs&) -> Command { return settings::cmd::ExportLogs{}; },
      },
      value);
}

}  // namespace vardeko_core::app
