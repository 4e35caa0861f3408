#pragma once
// The application identifier as this layer needs it; the host's configuration
// (vardeko_lib::config::kIdentifier) carries the same text.
#include <string_view>

namespace vardeko_platform {

inline constexpr std::string_view kApplicationId = "vn.vardeko.app";

}  // namespace vardeko_platform
