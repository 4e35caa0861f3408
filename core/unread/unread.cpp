#include "core/unread/unread.h"

namespace vardeko_core::unread {

std::uint32_t count_from_title(std::string_view) { return 0; }

View State::view() const {
  View v{counts, 0};
  std::uint64_t sum = 0;
  for (const auto& [id, c] : counts) sum += c;
  v.total = sum > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(sum);
  return v;
}

app::Step<Evt> handle(State&, const Cmd&, const accounts::State&) { return {}; }

void set(State&, const AccountId&, std::uint32_t, app::Step<Evt>&) {}

kernel::Json to_json(const View& v) {
  kernel::Json counts = kernel::Json::object();
  for (const auto& [id, c] : v.counts) counts[id.str()] = c;
  kernel::Json j = kernel::Json::object();
  j["counts"] = std::move(counts);
  j["total"] = v.total;
  return j;
}

}  // namespace vardeko_core::unread
