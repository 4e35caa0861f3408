#include "core/unread/unread.h"

#include <limits>
#include <optional>

#include "core/kernel/text.h"

namespace vardeko_core::unread {

namespace {

constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

// A group counts when, trimmed and without trailing "+", it is ASCII digits
// only. Other scripts' digits are not counts.
std::optional<std::uint32_t> group_count(std::string_view inside) {
  std::string_view s = kernel::trim(inside);
  while (!s.empty() && s.back() == '+') s.remove_suffix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > kMax) n = kMax;  // saturate, and keep the product within 64 bits
  }
  return static_cast<std::uint32_t>(n);
}

}  // namespace

// The first parenthesised group holding only a number decides, "(99+)" included;
// groups before it that hold anything else are passed over.
std::uint32_t count_from_title(std::string_view title) {
  std::size_t from = 0;
  while (true) {
    const std::size_t open = title.find('(', from);
    if (open == std::string_view::npos) return 0;
    const std::size_t close = title.find(')', open + 1);
    if (close == std::string_view::npos) return 0;
    if (auto n = group_count(title.substr(open + 1, close - open - 1))) return *n;
    from = close + 1;
  }
}

}  // namespace vardeko_core::unread
