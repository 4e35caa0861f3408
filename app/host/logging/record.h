#pragma once
// One log record and its line.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "app/host/desktop/clock.h"
#include "app/host/logging/level.h"

namespace vardeko_lib::logging {

struct Field {
  std::string_view name;
  std::string value;  // the value's text form
};

using Fields = std::span<const Field>;

// "2026-12-10T10:00:00.123456Z": RFC 3339 in UTC with microseconds.
std::string rfc3339_micros(desktop::TimePoint time);

// The line of a record, ending in "\n": time, level right-aligned in five
// characters, "target: ", the message, then " name=value" per field.
// Control characters and the line and paragraph separators inside the message
// and the values are escaped ("\n", "\u{1b}", "\u{2028}"), so no text that
// reaches the log can start a line of its own or drive the terminal.
std::string format_line(desktop::TimePoint time, Level level, std::string_view target,
                        std::string_view message, Fields fields, bool colour);

// The text between double quotes, with quotes, backslashes and control
// characters escaped: the quoted form of a value in a log field.
std::string quoted(std::string_view text);

// Control characters escaped, everything else as it is.
std::string escape_controls(std::string_view text);

}  // namespace vardeko_lib::logging
