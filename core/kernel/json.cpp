/*
 * Builds the message texts and checked readers for outside JSON, and wraps the library's parsing
 * and writing. Each reader checks the JSON kind first and the range second, then returns a Read
 * holding either the value or one message; every message names what it found through describe.
 * read_record drives a span of Field entries, each with its own read and clear callbacks, in
 * object or array form. parse screens nesting depth on the raw text before the library runs, and
 * can watch parse events to refuse repeated keys.
 */
#include "core/kernel/json.h"

#include <charconv>
#include <cmath>
#include <unordered_set>

#include <fmt/format.h>

namespace vardeko_core::kernel {

namespace {

// Shortest text that reads back as the same double, written without an
// exponent and always with a decimal point (1.0, not 1).
std::string float_text(double v) {
  // Non-finite values have no JSON number form, so they get fixed words. Fixed format without a
  // precision gives the shortest digits that read back the same, and the buffer is sized for the
  // longest such text of a finite double.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string s = ec == std::errc{} ? std::string(buf, end) : fmt::format("{}", v);
  // Integral values come out without a point, so 1 becomes "1.0" and 1e20 becomes
  // "100000000000000000000.0".
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

}  // namespace

std::string backquoted(std::string_view text) { return fmt::format("`{}`", text); }

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>() ? "true" : "false");
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", float_text(value.get<double>()));
    case Json::value_t::string:
      // The string is written back as a quoted, escaped JSON literal. The replacing handler keeps
      // invalid UTF-8 in the value from making the message itself throw.
      return "string " + Json(value.get_ref<const std::string&>())
          .dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::string invalid_type(const Json& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(found), expected);
}

std::string invalid_value(const Json& found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe(found), expected);
}

std::string missing_field(std::string_view name) {
  return fmt::format("missing field {}", backquoted(name));
}

std::string duplicate_field(std::string_view name) {
  return fmt::format("duplicate field {}", backquoted(name));
}

std::string unknown_variant(std::string_view tag, std::span<const std::string_view> expected) {
  std::string list;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (i) list += ", ";
    list += backquoted(expected[i]);
  }
  // An empty list gets its own wording, so the message never ends in "expected one of " with
  // nothing after it.
  if (expected.empty()) return fmt::format("unknown variant {}, there are no variants", backquoted(tag));
  return fmt::format("unknown variant {}, expected one of {}", backquoted(tag), list);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

Read<std::string> read_string(const Json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

Read<bool> read_bool(const Json& value) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

Read<double> read_f64(const Json& value) {
  // Any number passes, integers included, so 3 reads as 3.0.
  if (!value.is_number()) return std::unexpected(invalid_type(value, "f64"));
  return value.get<double>();
}

Read<std::uint64_t> read_unsigned(const Json& value, std::uint64_t max, std::string_view expected) {
  // The library keeps non-negative integers as unsigned and negative ones as signed, so both kinds
  // are checked. With max 4294967295, 4294967296 is unsigned and too large, and -1 is signed and
  // below zero; both are invalid values. 1.5 falls through to an invalid type.
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v > max) return std::unexpected(invalid_value(value, expected));
    return v;
  }
  if (value.is_number_integer()) {
    auto v = value.get<std::int64_t>();
    if (v < 0 || static_cast<std::uint64_t>(v) > max)
      return std::unexpected(invalid_value(value, expected));
    return static_cast<std::uint64_t>(v);
  }
  return std::unexpected(invalid_type(value, expected));
}

Read<std::int64_t> read_signed(const Json& value, std::int64_t min, std::int64_t max,
                               std::string_view expected) {
  // A value above the signed 64-bit range only ever arrives as unsigned, so it is compared against
  // max widened to unsigned. For i64, 9223372036854775808 fails here as an invalid value.
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(max)) return std::unexpected(invalid_value(value, expected));
    return static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer()) {
    auto v = value.get<std::int64_t>();
    if (v < min || v > max) return std::unexpected(invalid_value(value, expected));
    return v;
  }
  return std::unexpected(invalid_type(value, expected));
}

Read<std::size_t> read_variant_name(const Json& value, std::span<const std::string_view> names,
                                    std::string_view expected_kind) {
  // The comparison is exact and case-sensitive, and the first matching name wins. A string that is
  // not listed gets an unknown-variant message that lists every name.
  if (!value.is_string()) return std::unexpected(invalid_type(value, expected_kind));
  const auto& s = value.get_ref<const std::string&>();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == s) return i;
  return std::unexpected(unknown_variant(s, names));
}

std::optional<std::string> read_record(const Json& value, const RecordShape& shape,
                                       std::span<Field> fields) {
  // For Optional fields, null clears the target without running the reader. For the other kinds,
  // null goes to the reader, as in "invalid type: null, expected u32".
  auto apply = [](Field& f, const Json& v) -> std::optional<std::string> {
    if (f.presence == Presence::Optional && v.is_null()) {
      f.clear();
      return std::nullopt;
    }
    return f.read(v);
  };

  if (value.is_object()) {
    std::vector<bool> seen(fields.size(), false);
    // Keys are taken in document order, and each goes to the first field with that name; unknown
    // keys are skipped. The first failing value returns at once, so a bad value is reported before
    // any missing field.
    for (const auto& [key, v] : value.items()) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name != key) continue;
        if (auto err = apply(fields[i], v)) return err;
        seen[i] = true;
        break;
      }
    }
    // Unseen fields are settled in declaration order. The first missing Required field is the
    // error, Optional targets are reset to none, and Default targets keep their prior value.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (seen[i]) continue;
      switch (fields[i].presence) {
        case Presence::Required:
          return missing_field(fields[i].name);
        case Presence::Optional:
          fields[i].clear();
          break;
        case Presence::Default:
          break;
      }
    }
    return std::nullopt;
  }

  if (value.is_array() && shape.allow_array) {
    const std::size_t n = value.size();
    // Element i feeds field i, and only Default fields may be missing. The first other missing
    // field reports its index as the length: four fields and [1,2] give "invalid length 2,
    // expected struct Rect with 4 elements".
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i < n) {
        if (auto err = apply(fields[i], value[i])) return err;
      } else if (fields[i].presence != Presence::Default) {
        std::string expected = shape.short_length;
        if (expected.empty())
          expected = fmt::format("{} with {} element{}", shape.expecting, fields.size(),
                                 fields.size() == 1 ? "" : "s");
        return invalid_length(i, expected);
      }
    }
    // Extra elements are checked only after all fields have been read, so a bad value in the first
    // elements wins over the length error.
    if (n > fields.size()) {
      if (shape.long_length) return shape.long_length(n, fields.size());
      return invalid_length(n, "fewer elements in array");
    }
    return std::nullopt;
  }

  return invalid_type(value, shape.expecting);
}

namespace {

// Nesting depth of the text, not counting brackets inside strings.
bool deeper_than(std::string_view text, std::size_t limit) {
  // A quote ends a string only when it is not escaped, so the brackets in "[\"" are not counted.
  // Unmatched closers never take depth below zero.
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// Thrown by the parser's callback at the first key given twice in one object.
struct DuplicateKey {
  std::string key;
};

}  // namespace

Read<Json> parse(std::string_view text, std::size_t max_depth, DuplicateKeys duplicates) {
  // This screen runs before the library sees the text, so any input with more than max_depth open
  // brackets gets this one message, even if it is otherwise malformed.
  if (deeper_than(text, max_depth)) return std::unexpected(std::string("recursion limit exceeded"));
  try {
    if (duplicates == DuplicateKeys::LastWins) return Json::parse(text.begin(), text.end());
    // The keys seen so far in each object still open, innermost last.
    std::vector<std::unordered_set<std::string>> open;
    return Json::parse(text.begin(), text.end(),
                       [&open](int, Json::parse_event_t event, Json& parsed) {
                         if (event == Json::parse_event_t::object_start) {
                           open.emplace_back();
                         } else if (event == Json::parse_event_t::object_end) {
                           open.pop_back();
                         } else if (event == Json::parse_event_t::key) {
                           const auto& key = parsed.get_ref<const std::string&>();
                           if (!open.back().insert(key).second) throw DuplicateKey{key};
                         }
                         return true;
                       });
  } catch (const DuplicateKey& d) {
    // The callback throws mid-parse, so a repeated key ahead of trailing text is the error that
    // gets reported.
    return std::unexpected(duplicate_field(d.key));
  } catch (const Json::parse_error& e) {
    std::string what = e.what();
    // The library's end-of-input complaint becomes one fixed message.
    if (what.find("expected end of input") != std::string::npos)
      return std::unexpected(std::string("trailing characters"));
    // Drop the library's "[json.exception.parse_error.101] " prefix.
    if (auto pos = what.find("] "); pos != std::string::npos) what.erase(0, pos + 2);
    return std::unexpected(what);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

std::string dump(const Json& value) {
  // Indent -1 gives compact output with no added spaces.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dump_pretty(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vardeko_core::kernel
