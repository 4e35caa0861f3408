/*
 * Tests fix the exact plain line layout, check that colour codes appear only when asked for, and
 * check that escaping stops a message from forging a second record or sending terminal escapes.
 */
#include "app/host/logging/record.h"

#include <gtest/gtest.h>

namespace vardeko_lib::logging {
namespace {

using namespace std::chrono;

// Builds a time point from a calendar day plus an offset into it, with no clock involved.
desktop::TimePoint at(sys_days day, microseconds in_day) {
  return desktop::TimePoint{day.time_since_epoch() + in_day};
}

TEST(Record, PlainLineFormat) {
  auto time = at(2026y / 12 / 10, hours(9) + minutes(5) + seconds(7) + microseconds(42));
  Field fields[] = {{"account", "a1"}, {"error", "WebviewFailed: boom"}};
  EXPECT_EQ(format_line(time, Level::Error, "vardeko_lib::effect_runner", "create webview failed",
                        fields, false),
            "2026-12-10T09:05:07.000042Z ERROR vardeko_lib::effect_runner: create webview "
            "failed account=a1 error=WebviewFailed: boom\n");
  // With no fields the line ends right after the message.
  EXPECT_EQ(format_line(time, Level::Info, "t", "m", {}, false),
            "2026-12-10T09:05:07.000042Z  INFO t: m\n");
}

TEST(Record, ColourOnlyWhenAsked) {
  auto time = at(2026y / 1 / 1, {});
  EXPECT_EQ(format_line(time, Level::Warn, "t", "m", {}, false).find('\x1b'), std::string::npos);
  EXPECT_NE(format_line(time, Level::Warn, "t", "m", {}, true).find("\x1b[33m WARN"),
            std::string::npos);
}

TEST(Record, ControlCharactersCannotForgeLines) {
  auto time = at(2026y / 1 / 1, {});
  // The message hides a whole fake record after a newline, a clear-screen escape, and ends with
  // the C1 code NEL (C2 85).
  std::string line = format_line(
      time, Level::Error, "ui", "x\n2026-01-01T00:00:00.000000Z  INFO fake: y\x1b[2J\r\t\xc2\x85",
      {}, false);
  EXPECT_EQ(line,
            "2026-01-01T00:00:00.000000Z ERROR ui: x\\n2026-01-01T00:00:00.000000Z  INFO fake: "
            "y\\u{1b}[2J\\r\\t\\u{85}\n");
  EXPECT_EQ(quoted("Menu::\"Lock\"\\"), "\"Menu::\\\"Lock\\\"\\\\\"");
  // The line and paragraph separators end a line in some viewers.
  EXPECT_EQ(quoted("a\u2028b\u2029c"), "\"a\\u{2028}b\\u{2029}c\"");
  // Only U+2028 and U+2029 are escaped; their neighbours U+2027 and U+202A and a truncated E2 80
  // pass through.
  EXPECT_EQ(escape_controls("\u2028\u2029\u2027\u202a\xe2\x80"),
            "\\u{2028}\\u{2029}\u2027\u202a\xe2\x80");
  // Non-ASCII text stays as it is.
  EXPECT_EQ(escape_controls("Có tin nhắn mới"), "Có tin nhắn mới");
}

}  // namespace
}  // namespace vardeko_lib::logging
