/*
 * Trims surrounding whitespace first, so the limit counts only the kept text.
 */
#include "core/bridge/bridge.h"

#include "core/kernel/text.h"

namespace vardeko_core::bridge {

std::string clip(std::string_view text, std::size_t limit) {
  return kernel::clip_with_ellipsis(kernel::trim(text), limit);
}

}  // namespace vardeko_core::bridge
