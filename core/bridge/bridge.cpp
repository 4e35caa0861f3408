#include "core/bridge/bridge.h"

#include "core/kernel/text.h"

namespace vardeko_core::bridge {

app::Step<Evt> handle(State&, const Cmd&, std::uint64_t) { return {}; }

std::string clip(std::string_view text, std::size_t limit) {
  return kernel::clip_with_ellipsis(text, limit);
}

kernel::Read<PageMessage> read_page_message(const kernel::Json&) {
  return std::unexpected(std::string("not readable yet"));
}

}  // namespace vardeko_core::bridge
