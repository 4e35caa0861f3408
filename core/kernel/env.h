#pragma once
// The host environment sent with Boot and Tick, and the viewport rectangle.
#include <cstdint>
#include <string>

#include "core/kernel/json.h"

namespace vardeko_core::kernel {

struct Env {
  std::int32_t utc_offset_min = 0;  // local time minus UTC, minutes, east positive
  std::uint64_t idle_secs = 0;      // seconds since the user's last input
  std::string debug() const;
  friend bool operator==(const Env&, const Env&) = default;
};

// A rectangle in logical points.
struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  std::string debug() const;
  friend bool operator==(const Rect&, const Rect&) = default;
};

Json to_json(const Rect& rect);
// An object (or array) with "x", "y", "width", "height", each a number.
Read<Rect> read_rect(const Json& value);

}  // namespace vardeko_core::kernel
