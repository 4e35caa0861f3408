#pragma once
// Identifiers of accounts and of their web data stores.
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/kernel/json.h"

namespace vardeko_core::kernel {

using Uuid = std::array<std::uint8_t, 16>;

// An account's identifier for its whole life, trash included. Ordered by the
// bytes of its text, so maps keyed by it list their keys in that order.
class AccountId {
 public:
  AccountId() = default;
  explicit AccountId(std::string text) : text_(std::move(text)) {}

  // 32 lowercase hexadecimal digits of the UUID's bytes, in byte order.
  static AccountId from_uuid(const Uuid& uuid);
  // "acct-" + id + "_" + n: the label of the account's service web view.
  std::string webview_label(std::uint32_t n) const;
  // The inverse: the account behind a service web view's label, if any.
  static std::optional<AccountId> from_webview_label(std::string_view label);

  const std::string& str() const { return text_; }
  // Diagnostic form: AccountId("…").
  std::string debug() const;

  friend bool operator==(const AccountId&, const AccountId&) = default;
  friend std::strong_ordering operator<=>(const AccountId& a, const AccountId& b) {
    return a.text_.compare(b.text_) <=> 0;
  }

 private:
  std::string text_;
};

Json to_json(const AccountId& id);
Read<AccountId> read_account_id(const Json& value);

// The identifier of one account's web data store.
class ProfileId {
 public:
  ProfileId() = default;
  explicit ProfileId(const Uuid& bytes) : bytes_(bytes) {}

  const Uuid& bytes() const { return bytes_; }
  // 8-4-4-4-12 lowercase hexadecimal digits.
  std::string hyphenated() const;
  // Accepts the hyphenated form (any case), the 32-digit form, braces and "urn:uuid:".
  static std::optional<ProfileId> parse(std::string_view text);
  // Diagnostic form: ProfileId(…).
  std::string debug() const;

  friend bool operator==(const ProfileId&, const ProfileId&) = default;
  friend auto operator<=>(const ProfileId&, const ProfileId&) = default;

 private:
  Uuid bytes_{};
};

Json to_json(const ProfileId& id);
Read<ProfileId> read_profile_id(const Json& value);

}  // namespace vardeko_core::kernel

template <>
struct std::hash<vardeko_core::kernel::AccountId> {
  std::size_t operator()(const vardeko_core::kernel::AccountId& id) const noexcept {
    return std::hash<std::string>{}(id.str());
  }
};
