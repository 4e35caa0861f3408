/*
 * Converts account identifiers to and from hex text and webview labels, and profile identifiers
 * between 16 bytes and hyphenated or plain UUID text, each with a JSON form.
 */
#include "core/kernel/id.h"

#include <fmt/format.h>

namespace vardeko_core::kernel {

namespace {
constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kLabelPrefix = "acct-";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Each byte becomes two lowercase hex digits, high nibble first; byte 0xAB gives "ab", so 16 bytes
// give 32 characters.
AccountId AccountId::from_uuid(const Uuid& uuid) {
  std::string s;
  s.reserve(32);
  for (auto b : uuid) {
    s.push_back(kHex[b >> 4]);
    s.push_back(kHex[b & 0xf]);
  }
  return AccountId(std::move(s));
}

std::string AccountId::webview_label(std::uint32_t n) const {
  // Text "abc" with n 2 gives "acct-abc_2".
  return fmt::format("{}{}_{}", kLabelPrefix, text_, n);
}

std::optional<AccountId> AccountId::from_webview_label(std::string_view label) {
  // At least one character must follow "acct-".
  if (label.size() <= kLabelPrefix.size() || !label.starts_with(kLabelPrefix)) return std::nullopt;
  std::string_view rest = label.substr(kLabelPrefix.size());
  // Only the last underscore is cut, so "acct-a_b_3" gives "a_b"; the part after it is not
  // checked, and a label without one keeps everything after the prefix.
  if (auto pos = rest.rfind('_'); pos != std::string_view::npos) rest = rest.substr(0, pos);
  // "acct-_7" leaves nothing and is rejected.
  if (rest.empty()) return std::nullopt;
  return AccountId(std::string(rest));
}

std::string AccountId::debug() const {
  // The text is quoted as a JSON string, with invalid UTF-8 replaced instead of throwing.
  return fmt::format("AccountId({})", Json(text_).dump(-1, ' ', false, Json::error_handler_t::replace));
}

Json to_json(const AccountId& id) { return id.str(); }

Read<AccountId> read_account_id(const Json& value) {
  auto s = read_string(value);
  if (!s) return std::unexpected(s.error());
  return AccountId(std::move(*s));
}

std::string ProfileId::hyphenated() const {
  std::string s;
  s.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    // Dashes go before bytes 4, 6, 8 and 10, giving the 8-4-4-4-12 layout of 36 characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
    s.push_back(kHex[bytes_[i] >> 4]);
    s.push_back(kHex[bytes_[i] & 0xf]);
  }
  return s;
}

std::optional<ProfileId> ProfileId::parse(std::string_view text) {
  // A "urn:uuid:" prefix or surrounding braces are stripped first; what remains must be 36
  // hyphenated or 32 plain hex digits.
  if (text.starts_with("urn:uuid:")) text.remove_prefix(9);
  else if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  std::string digits;
  if (text.size() == 36) {
    for (std::size_t i = 0; i < 36; ++i) {
      // Positions 8, 13, 18 and 23 must be dashes and no other position may be.
      bool dash = i == 8 || i == 13 || i == 18 || i == 23;
      if (dash != (text[i] == '-')) return std::nullopt;
      if (!dash) digits.push_back(text[i]);
    }
  } else if (text.size() == 32) {
    digits = text;
  } else {
    return std::nullopt;
  }
  Uuid bytes{};
  for (std::size_t i = 0; i < 16; ++i) {
    // Two digits per byte, high first, in either case; one non-hex character rejects the whole
    // text.
    int hi = hex_value(digits[2 * i]), lo = hex_value(digits[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return ProfileId(bytes);
}

std::string ProfileId::debug() const { return fmt::format("ProfileId({})", hyphenated()); }

Json to_json(const ProfileId& id) { return id.hyphenated(); }

Read<ProfileId> read_profile_id(const Json& value) {
  // A non-string is a type error and a malformed string a value error, both naming UUID as what
  // was expected.
  if (!value.is_string()) return std::unexpected(invalid_type(value, "UUID"));
  auto p = ProfileId::parse(value.get_ref<const std::string&>());
  if (!p) return std::unexpected(invalid_value(value, "UUID"));
  return *p;
}

}  // namespace vardeko_core::kernel
