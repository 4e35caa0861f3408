/*
 * Builds the label strings for detached windows and popups, hands out numbers from two
 * process-wide counters, and implements the mutex-guarded account-to-label map, where get copies a
 * label out and take moves it out and deletes the entry.
 */
#include "app/host/webview/labels.h"

namespace vardeko_lib::webview {
namespace {
std::atomic<std::uint32_t> generation{0};
std::atomic<std::uint32_t> popups{0};
}  // namespace

// fetch_add returns the value before the increment, so the first call yields 0; relaxed order
// still gives each concurrent caller a distinct number until the counter wraps.
std::uint32_t next_generation() { return generation.fetch_add(1, std::memory_order_relaxed); }
std::uint32_t next_popup_number() { return popups.fetch_add(1, std::memory_order_relaxed); }

std::string detached_window_label(std::string_view view_label) {
  return "win-" + std::string(view_label);
}

std::string popup_label(const AccountId& account, std::uint32_t m) {
  return "popup-" + account.str() + "-" + std::to_string(m);
}

AccountLabels& AccountLabels::global() {
  static AccountLabels labels;
  return labels;
}

void AccountLabels::record(const AccountId& account, std::string label) {
  std::lock_guard lock(mutex_);
  labels_.insert_or_assign(account, std::move(label));
}

std::optional<std::string> AccountLabels::get(const AccountId& account) const {
  std::lock_guard lock(mutex_);
  auto it = labels_.find(account);
  if (it == labels_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> AccountLabels::take(const AccountId& account) {
  std::lock_guard lock(mutex_);
  auto it = labels_.find(account);
  if (it == labels_.end()) return std::nullopt;
  // The label is moved out before erase, because erase destroys the entry's string.
  std::string label = std::move(it->second);
  labels_.erase(it);
  return label;
}

}  // namespace vardeko_lib::webview
