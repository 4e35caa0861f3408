// Hostile pages send anything: every input line is read as a page message and,
// when it reads, handed to the bridge with a time and account taken from the
// line's first byte. The bridge must never crash and must keep its promises.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/bridge/bridge.h"
#include "core/kernel/json.h"
#include "core/kernel/text.h"

namespace {

using namespace vardeko_core;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

bool tag_ok(const std::string& tag) {
  if (tag.size() > 64) return false;
  for (char c : tag)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '-'))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  bridge::State state;
  std::uint64_t now = 1'700'000'000'000;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    if (line.empty()) continue;

    // First byte: the account (low two bits) and a step of the clock, which may
    // go backwards (high bit).
    const auto control = static_cast<std::uint8_t>(line[0]);
    const std::uint64_t step = static_cast<std::uint64_t>((control >> 2) & 0x1F) * 997;
    now = (control & 0x80) ? now - step : now + step;
    const kernel::AccountId id(std::string(1, static_cast<char>('a' + (control & 3))));

    auto json = kernel::parse(line.substr(1));
    if (!json) continue;
    auto msg = bridge::read_page_message(*json);
    if (!msg) {
      check(!msg.error().empty());
      continue;
    }
    const auto result = bridge::handle(state, bridge::cmd::Page{id, *msg}, now);
    check(result.events.size() <= 1 && result.effects.empty() && result.notices.empty() &&
          !result.persist && !result.view_changed);
    for (const auto& e : result.events) {
      if (const auto* n = std::get_if<bridge::evt::Notify>(&e)) {
        check(n->id == id);
        check(!n->title.empty() || !n->body.empty());
        check(kernel::scalar_count(n->title) <= 200 && kernel::scalar_count(n->body) <= 500);
        check(!n->tag || tag_ok(*n->tag));
        check(state.windows.at(id).count <= 10);
        (void)kernel::dump(kernel::Json(n->title));
      }
    }
  }
  return 0;
}
