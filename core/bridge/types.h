#pragma once
// Messages that the script inside every service page sends to the host.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "core/kernel/id.h"
#include "core/kernel/json.h"

namespace vardeko_core::bridge {

using kernel::AccountId;

namespace page {
struct Notify {
  std::string title;
  std::optional<std::string> body;
  std::optional<std::string> tag;
  friend bool operator==(const Notify&, const Notify&) = default;
};
struct Heartbeat { friend bool operator==(const Heartbeat&, const Heartbeat&) = default; };
}  // namespace page

using PageMessage = std::variant<page::Notify, page::Heartbeat>;

// Reads the "message" argument of a page's IPC call.
kernel::Read<PageMessage> read_page_message(const kernel::Json& value);

namespace cmd {
struct Page { AccountId id; PageMessage msg; friend bool operator==(const Page&, const Page&) = default; };
}  // namespace cmd
using Cmd = std::variant<cmd::Page>;

namespace evt {
struct Heartbeat { AccountId id; friend bool operator==(const Heartbeat&, const Heartbeat&) = default; };
struct Notify {
  AccountId id;
  std::string title;  // clipped, possibly empty
  std::string body;   // clipped, possibly empty
  std::optional<std::string> tag;
  friend bool operator==(const Notify&, const Notify&) = default;
};
}  // namespace evt
using Evt = std::variant<evt::Heartbeat, evt::Notify>;

// A fixed window of notify messages per account.
struct Window {
  std::uint64_t start = 0;
  std::uint32_t count = 0;
  friend bool operator==(const Window&, const Window&) = default;
};

struct State {
  std::map<AccountId, Window> windows;
  friend bool operator==(const State&, const State&) = default;
};

}  // namespace vardeko_core::bridge
