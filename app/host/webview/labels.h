#pragma once
// Labels of the service web views and of their windows, and the one map through
// which the host finds an account's current web view.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/kernel/id.h"

namespace vardeko_lib::webview {

using vardeko_core::kernel::AccountId;

// The next number of a service web view's label: every incarnation of an
// account's web view has a fresh label. Wraps around after 2^32 uses.
std::uint32_t next_generation();
// The next number of a popup window's label.
std::uint32_t next_popup_number();

// "win-" + the label of the web view it holds.
std::string detached_window_label(std::string_view view_label);
// "popup-" + account id + "-" + m.
std::string popup_label(const AccountId& account, std::uint32_t m);

// Account → label of its current service web view. The lock is held for one
// entry operation only, never across a call into the desktop.
class AccountLabels {
 public:
  // The process-wide map.
  static AccountLabels& global();

  // Inserts, or replaces the account's earlier label.
  void record(const AccountId& account, std::string label);
  std::optional<std::string> get(const AccountId& account) const;
  // Removes the account's entry and gives back its label.
  std::optional<std::string> take(const AccountId& account);

 private:
  mutable std::mutex mutex_;
  std::unordered_map<AccountId, std::string> labels_;
};

}  // namespace vardeko_lib::webview
