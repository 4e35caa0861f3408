#pragma once
// The default window icon: 32 by 32 pixels, four bytes each (red, green, blue,
// alpha), rows from the top. Its rim is partly or fully transparent and its
// body opaque, so it sits well on any panel.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vardeko_lib::config {

inline constexpr std::size_t kWindowIconSide = 32;
inline constexpr std::size_t kWindowIconBytes = kWindowIconSide * kWindowIconSide * 4;

std::span<const std::uint8_t, kWindowIconBytes> default_window_icon();

}  // namespace vardeko_lib::config
