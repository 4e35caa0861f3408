#include "app/host/logging/record.h"

#include <chrono>

#include <fmt/format.h>

namespace vardeko_lib::logging {

namespace {

// Appends `text` with control characters escaped: C0, DEL, the C1 range
// (written in UTF-8 as C2 80 to C2 9F) and the line and paragraph separators
// U+2028 and U+2029 (E2 80 A8, E2 80 A9), which some viewers take for line
// breaks. `quotes` also escapes '"' and '\'.
void append_escaped(std::string& out, std::string_view text, bool quotes) {
  // Works on the UTF-8 bytes one at a time. A two- or three-byte sequence is escaped only when all
  // of its bytes are present, so a cut-off E2 80 at the end is copied as it is.
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += fmt::format("\\u{{{:x}}}", c);
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else if (c == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u{2028}" : "\\u{2029}";
      i += 2;
    } else if (quotes && (c == '"' || c == '\\')) {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(c);
    }
  }
}

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kItalic = "\x1b[3m";

std::string_view level_colour(Level level) {
  switch (level) {
    case Level::Error: return "\x1b[31m";
    case Level::Warn: return "\x1b[33m";
    case Level::Info: return "\x1b[32m";
    case Level::Debug: return "\x1b[34m";
    case Level::Trace: return "\x1b[35m";
  }
  // Reached only by a value outside the five enumerators, which then gets a plain reset.
  return kReset;
}

}  // namespace

std::string rfc3339_micros(desktop::TimePoint time) {
  using namespace std::chrono;
  // floor rather than a cast, so a time before the epoch lands in the earlier day with a
  // non-negative time of day.
  auto micros = floor<microseconds>(time);
  auto day = floor<days>(micros);
  year_month_day date{day};
  // For example, 32707000042 µs after midnight splits into 09:05:07.000042.
  hh_mm_ss<microseconds> clock{micros - day};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     clock.hours().count(), clock.minutes().count(), clock.seconds().count(),
                     clock.subseconds().count());
}

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text, false);
  return out;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  append_escaped(out, text, true);
  out += '"';
  return out;
}

std::string format_line(desktop::TimePoint time, Level level, std::string_view target,
                        std::string_view message, Fields fields, bool colour) {
  std::string line;
  // 64 covers the 27-character timestamp, the level and the separators; colour escapes and fields
  // may still grow the string.
  line.reserve(64 + target.size() + message.size());
  if (colour) line += kDim;
  line += rfc3339_micros(time);
  if (colour) line += kReset;
  line += ' ';
  if (colour) line += level_colour(level);
  // INFO and WARN get one leading space, as in " INFO", so that targets line up.
  line += fmt::format("{:>5}", level_name(level));
  if (colour) line += kReset;
  line += ' ';
  if (colour) line += kDim;
  line += target;
  line += ':';
  if (colour) line += kReset;
  line += ' ';
  append_escaped(line, message, false);
  for (const Field& field : fields) {
    line += ' ';
    if (colour) line += kItalic;
    line += field.name;
    if (colour) line += kReset;
    line += '=';
    append_escaped(line, field.value, false);
  }
  line += '\n';
  return line;
}

}  // namespace vardeko_lib::logging
