#pragma once
// The one JSON type of the project and the checked reader for outside input.
//
// Every record that comes from outside (the front end, the state file, web pages)
// is read through these functions so that bad input always gives one readable
// message in the same wording, and numbers are range-checked instead of being
// silently wrapped or truncated.
#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace vardeko_core::kernel {

using Json = nlohmann::ordered_json;

// A reading failure is one message text.
template <class T>
using Read = std::expected<T, std::string>;

// How a found value is named in messages: null, boolean `true`, integer `5`,
// floating point `1.5`, string "abc", sequence, map.
std::string describe(const Json& value);

std::string invalid_type(const Json& found, std::string_view expected);
std::string invalid_value(const Json& found, std::string_view expected);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);
std::string unknown_variant(std::string_view tag, std::span<const std::string_view> expected);
std::string invalid_length(std::size_t length, std::string_view expected);
// Backquotes a text: `x`.
std::string backquoted(std::string_view text);

Read<std::string> read_string(const Json& value);
Read<bool> read_bool(const Json& value);
Read<double> read_f64(const Json& value);

// Integers: a JSON integer within the type's range. A fraction, even 1.0, is an
// invalid type; a negative or too large integer is an invalid value.
Read<std::uint64_t> read_unsigned(const Json& value, std::uint64_t max, std::string_view expected);
Read<std::int64_t> read_signed(const Json& value, std::int64_t min, std::int64_t max,
                               std::string_view expected);

template <class T>
constexpr std::string_view int_name() {
  if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
  else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
  else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
  else if constexpr (std::is_same_v<T, std::int64_t>) return "i64";
  else static_assert(sizeof(T) == 0, "unsupported integer type");
}

template <class T>
Read<T> read_int(const Json& value) {
  if constexpr (std::is_unsigned_v<T>) {
    auto r = read_unsigned(value, std::numeric_limits<T>::max(), int_name<T>());
    if (!r) return std::unexpected(r.error());
    return static_cast<T>(*r);
  } else {
    auto r = read_signed(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                         int_name<T>());
    if (!r) return std::unexpected(r.error());
    return static_cast<T>(*r);
  }
}

// A unit-only enumeration written as one of a fixed list of texts.
// Returns the index of the matching name.
Read<std::size_t> read_variant_name(const Json& value, std::span<const std::string_view> names,
                                    std::string_view expected_kind = "variant identifier");

// A list whose every element is read by `item`.
template <class T, class F>
Read<std::vector<T>> read_list(const Json& value, F&& item) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<T> out;
  out.reserve(value.size());
  for (const auto& element : value) {
    Read<T> r = item(element);
    if (!r) return std::unexpected(r.error());
    out.push_back(std::move(*r));
  }
  return out;
}

// A reader for values where null means none: with `defaulted`, a missing key
// keeps the default while null clears it, and a missing trailing element of the
// array form keeps the default too.
template <class T, class F>
auto nullable(F reader) {
  return [reader](const Json& value) -> Read<std::optional<T>> {
    if (value.is_null()) return std::optional<T>{};
    auto r = reader(value);
    if (!r) return std::unexpected(r.error());
    return std::optional<T>(std::move(*r));
  };
}

// ---- Records ---------------------------------------------------------------
//
// A record is read from an object (keys matched exactly, unknown keys ignored,
// fields read in the order the keys appear, then missing required fields
// reported in declaration order) or from an array (fields by position).

enum class Presence {
  Required,  // must be present and not null
  Optional,  // absent or null both mean none; in array form it must still be given
  Default,   // absent keeps the default; null is an error; may be left off an array's end
};

struct Field {
  std::string_view name;
  Presence presence;
  // Reads the value into the target. For Optional fields it is not called on null.
  std::function<std::optional<std::string>(const Json&)> read;
  // For Optional fields: sets the target to none (absent or null).
  std::function<void()> clear;
};

template <class T, class F>
Field required(std::string_view name, T& out, F reader) {
  return Field{name, Presence::Required,
               [&out, reader](const Json& j) -> std::optional<std::string> {
                 auto r = reader(j);
                 if (!r) return r.error();
                 out = std::move(*r);
                 return std::nullopt;
               },
               {}};
}

template <class T, class F>
Field optional(std::string_view name, std::optional<T>& out, F reader) {
  return Field{name, Presence::Optional,
               [&out, reader](const Json& j) -> std::optional<std::string> {
                 auto r = reader(j);
                 if (!r) return r.error();
                 out = std::move(*r);
                 return std::nullopt;
               },
               [&out] { out.reset(); }};
}

template <class T, class F>
Field defaulted(std::string_view name, T& out, F reader) {
  return Field{name, Presence::Default,
               [&out, reader](const Json& j) -> std::optional<std::string> {
                 auto r = reader(j);
                 if (!r) return r.error();
                 out = std::move(*r);
                 return std::nullopt;
               },
               {}};
}

struct RecordShape {
  // The expectation named when the value is neither an object nor an array,
  // e.g. "struct Rect".
  std::string_view expecting;
  // Too few elements in array form: "invalid length N, expected <short_length>",
  // e.g. "struct Rect with 4 elements". Empty: use expecting + " with N elements".
  std::string short_length = {};
  // Too many elements: by default the array's whole length with
  // "fewer elements in array".
  std::function<std::string(std::size_t total, std::size_t fields)> long_length = {};
  // Whether the array form is accepted at all.
  bool allow_array = true;
};

// Reads the fields of one record. Returns the first failure's message.
std::optional<std::string> read_record(const Json& value, const RecordShape& shape,
                                       std::span<Field> fields);

inline std::optional<std::string> read_record(const Json& value, const RecordShape& shape,
                                              std::initializer_list<Field> fields) {
  std::vector<Field> v(fields);
  return read_record(value, shape, std::span<Field>(v));
}

// What parse does with an object that gives a key twice. A parsed value cannot
// show it, so readers of outside input refuse it here ("duplicate field `id`"):
// otherwise the parser, not the sender, would choose which of the two counts.
enum class DuplicateKeys {
  Refused,   // anywhere in the text, at any depth
  LastWins,  // the later value replaces the earlier one
};

// Parses text into JSON with a nesting limit; anything but white space after the
// value is an error ("trailing characters").
Read<Json> parse(std::string_view text, std::size_t max_depth = 128,
                 DuplicateKeys duplicates = DuplicateKeys::Refused);

// Compact text; invalid UTF-8 is replaced instead of failing the write.
std::string dump(const Json& value);
// Two-space indented text, no final line break.
std::string dump_pretty(const Json& value);

}  // namespace vardeko_core::kernel
