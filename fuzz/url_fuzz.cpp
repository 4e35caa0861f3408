// Any byte string given to the address parser: it must not crash, and every
// address it accepts must come back unchanged when its canonical form is parsed
// again, with a plain ASCII serialisation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/recipes/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vardeko_core::recipes::Url;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto url = Url::parse(input);
  if (!url) return 0;
  const auto href = url->href();
  for (char c : href) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) std::abort();
  }
  const auto again = Url::parse(href);
  if (!again || *again != *url || again->href() != href) std::abort();
  (void)url->origin();
  return 0;
}
