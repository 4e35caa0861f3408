#include "core/unread/types.h"

namespace vardeko_core::unread {

kernel::Json to_json(const View& v) {
  kernel::Json counts = kernel::Json::object();
  for (const auto& [id, c] : v.counts) counts[id.str()] = c;
  kernel::Json j = kernel::Json::object();
  j["counts"] = std::move(counts);
  j["total"] = v.total;
  return j;
}

}  // namespace vardeko_core::unread
