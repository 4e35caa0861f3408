#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace vardeko_lib::logging {

// Most severe first; a larger value is more verbose.
enum class Level : std::uint8_t { Error = 1, Warn, Info, Debug, Trace };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_name(Level level);

// A level name in any letter case.
std::optional<Level> parse_level(std::string_view text);

}  // namespace vardeko_lib::logging
