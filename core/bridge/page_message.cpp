/*
 * Reads a page message from JSON in either an object form with a "type" key or an array form with
 * the tag first and fields by position. Its error text follows the same format as the UiCommand
 * reader. read_tag turns the tag into an index into kTags, and read_variant fills the chosen
 * variant from the object itself or from the array elements after the tag.
 */
#include <array>

#include <fmt/format.h>

#include "core/bridge/types.h"

namespace vardeko_core::bridge {

using kernel::Json;
using kernel::Read;

namespace {

// read_variant tests for index 1 and treats everything else as notify, so this order must not
// change.
constexpr std::array<std::string_view, 2> kTags = {"notify", "heartbeat"};
constexpr std::string_view kExpecting = "internally tagged enum PageMessage";

Read<std::size_t> read_tag(const Json& value) {
  // A tag that is not a string, such as 1 or null, is refused before any lookup.
  if (!value.is_string()) return std::unexpected(kernel::invalid_type(value, "variant identifier"));
  const auto& s = value.get_ref<const std::string&>();
  for (std::size_t i = 0; i < kTags.size(); ++i)
    if (kTags[i] == s) return i;
  // The comparison is exact, so "Notify" is unknown.
  return std::unexpected(fmt::format("unknown variant {}, expected {} or {}", kernel::backquoted(s),
                                     kernel::backquoted(kTags[0]), kernel::backquoted(kTags[1])));
}

// `total` counts only the elements after the tag.
std::string too_long(std::size_t total, std::size_t fields) {
  return kernel::invalid_length(total, fmt::format("{} elements in sequence", fields));
}

// `fields` is the object itself or the array's elements after the tag.
Read<PageMessage> read_variant(std::size_t tag, const Json& fields) {
  if (tag == 1) {
    // A heartbeat ignores extra object keys but refuses any array element after its tag.
    if (fields.is_array() && !fields.empty()) return std::unexpected(too_long(fields.size(), 0));
    return page::Heartbeat{};
  }
  page::Notify n;
  // title is required, while body and tag may be absent or null; the array form takes them in this
  // order, up to three elements.
  if (auto err = kernel::read_record(
          fields,
          {.expecting = "struct variant PageMessage::Notify",
           .long_length = too_long},
          {kernel::required("title", n.title, kernel::read_string),
           kernel::defaulted("body", n.body, kernel::nullable<std::string>(kernel::read_string)),
           kernel::defaulted("tag", n.tag, kernel::nullable<std::string>(kernel::read_string))}))
    return std::unexpected(*err);
  return n;
}

}  // namespace

Read<PageMessage> read_page_message(const Json& value) {
  if (value.is_object()) {
    auto type = value.find("type");
    if (type == value.end()) return std::unexpected(kernel::missing_field("type"));
    auto tag = read_tag(*type);
    if (!tag) return std::unexpected(tag.error());
    return read_variant(*tag, value);
  }
  if (value.is_array()) {
    if (value.empty()) return std::unexpected(kernel::missing_field("type"));
    auto tag = read_tag(value[0]);
    if (!tag) return std::unexpected(tag.error());
    // Copies the elements after the tag into a new array, so positions start at title.
    return read_variant(*tag, Json(value.begin() + 1, value.end()));
  }
  return std::unexpected(kernel::invalid_type(value, kExpecting));
}

}  // namespace vardeko_core::bridge
