#pragma once
// Unread counts taken from the titles of service pages.
#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "core/kernel/id.h"
#include "core/kernel/json.h"

namespace vardeko_core::unread {

using kernel::AccountId;

struct View {
  std::map<AccountId, std::uint32_t> counts;  // only counts above 0
  std::uint32_t total = 0;                    // saturating sum
  friend bool operator==(const View&, const View&) = default;
};
using UnreadView = View;

namespace cmd {
struct TitleChanged { AccountId id; std::string title; friend bool operator==(const TitleChanged&, const TitleChanged&) = default; };
}  // namespace cmd
using Cmd = std::variant<cmd::TitleChanged>;

namespace evt {
// The account's new count; 0 when its entry was removed.
struct Changed { AccountId id; std::uint32_t count = 0; friend bool operator==(const Changed&, const Changed&) = default; };
}  // namespace evt
using Evt = std::variant<evt::Changed>;

struct State {
  std::map<AccountId, std::uint32_t> counts;  // only counts above 0
  std::uint32_t total = 0;  // saturating sum as it stood when it last changed

  View view() const;
  friend bool operator==(const State&, const State&) = default;
};

kernel::Json to_json(const View& view);

}  // namespace vardeko_core::unread
