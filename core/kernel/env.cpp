/*
 * Gives the host environment and the rectangle their debug text, and turns a rectangle into a JSON
 * object and back.
 */
#include "core/kernel/env.h"

#include <fmt/format.h>

namespace vardeko_core::kernel {

std::string Env::debug() const {
  // Doubled braces print as literal braces, so an Env with offset 60 and idle 5 prints "Env {
  // utc_offset_min: 60, idle_secs: 5 }".
  return fmt::format("Env {{ utc_offset_min: {}, idle_secs: {} }}", utc_offset_min, idle_secs);
}

std::string Rect::debug() const {
  return fmt::format("Rect {{ x: {}, y: {}, width: {}, height: {} }}", x, y, width, height);
}

Json to_json(const Rect& r) {
  Json j = Json::object();
  j["x"] = r.x;
  j["y"] = r.y;
  j["width"] = r.width;
  j["height"] = r.height;
  return j;
}

Read<Rect> read_rect(const Json& value) {
  Rect r;
  // All four fields are required and read as doubles; any error read_record returns is passed on
  // and the partly filled r is dropped.
  if (auto err = read_record(value, {.expecting = "struct Rect"},
                             {required("x", r.x, read_f64), required("y", r.y, read_f64),
                              required("width", r.width, read_f64),
                              required("height", r.height, read_f64)}))
    return std::unexpected(*err);
  return r;
}

}  // namespace vardeko_core::kernel
