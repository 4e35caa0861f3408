/*
 * Parses a comma-separated filter text into directives and answers whether a level passes for a
 * target. Each piece is trimmed and read as either a bare level or path=level, and "off" stands in
 * for a missing level. Any bad piece rejects the whole text. `from_env` falls back to the default
 * filter when the value is unset, is not valid UTF-8, or does not parse. `enabled` picks the
 * directive with the longest path that prefixes the target.
 */
#include "app/host/logging/filter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vardeko_lib::logging {

namespace {

// The order is load-bearing: index i maps to `Level(i + 1)`, so ERROR is 1 and TRACE is 5, and a
// larger value means more verbose.
constexpr std::array<std::string_view, 5> kNames = {"ERROR", "WARN", "INFO", "DEBUG", "TRACE"};

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Folds only ASCII lowercase to uppercase, by subtracting 32 ('a' 97 becomes 'A' 65).
           auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
           return up(x) == up(y);
         });
}

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool valid_path(std::string_view path) {
  // An empty path is rejected, so "=debug" fails. A space is not among the allowed characters, so
  // "vardeko lib" fails too.
  if (path.empty()) return false;
  return std::all_of(path.begin(), path.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == ':' || c == '-' || c == '.';
  });
}

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte decides the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3,
    // 11110xxx gives 4. A continuation byte or 0xF8 and above gives 0. For example, 0xFF >> 3 is
    // 31, so 0xFF is rejected.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > text.size()) return false;
    // Keeps the lead byte's payload bits: 0x7F >> 2 is 0x1F, >> 3 is 0x0F, >> 4 is 0x07.
    std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
      auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (for example C0 80 decodes to 0, which is below kMin[2] = 0x80),
    // values past U+10FFFF, and UTF-16 surrogates.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace

std::string_view level_name(Level level) {
  // Relies on the level being 1 to 5, matching the mapping used by `kNames`.
  return kNames[static_cast<std::size_t>(level) - 1];
}

std::optional<Level> parse_level(std::string_view text) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (equal_ignoring_case(text, kNames[i])) return static_cast<Level>(i + 1);
  return std::nullopt;
}

std::optional<Filter> Filter::parse(std::string_view text) {
  Filter filter;
  while (true) {
    auto comma = text.find(',');
    // When there is no comma, `substr` takes the rest of the text. Empty pieces, as from "a,,b" or
    // a trailing comma, are skipped.
    std::string_view piece = trim_spaces(text.substr(0, comma));
    if (!piece.empty()) {
      Directive directive;
      std::string_view level_text = piece;
      if (auto eq = piece.find('='); eq != std::string_view::npos) {
        std::string_view path = trim_spaces(piece.substr(0, eq));
        if (!valid_path(path)) return std::nullopt;
        directive.path = std::string(path);
        level_text = trim_spaces(piece.substr(eq + 1));
      }
      // "off" is checked before the level names and leaves the level empty, which later means
      // nothing passes.
      if (equal_ignoring_case(level_text, "off")) {
        directive.level = std::nullopt;
      } else {
        auto level = parse_level(level_text);
        if (!level) return std::nullopt;
        directive.level = level;
      }
      filter.directives_.push_back(std::move(directive));
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // A text of only spaces and commas, or an empty one, yields no directives and counts as
  // unreadable.
  if (filter.directives_.empty()) return std::nullopt;
  return filter;
}

// Dereferences without checking, so `kDefaultFilter` must always parse.
Filter Filter::default_filter() { return *parse(kDefaultFilter); }

Filter Filter::from_env(const char* value) {
  if (value == nullptr) return default_filter();
  std::string_view text(value, std::strlen(value));
  if (!valid_utf8(text)) return default_filter();
  auto parsed = parse(text);
  return parsed ? std::move(*parsed) : default_filter();
}

bool Filter::enabled(Level level, std::string_view target) const {
  const Directive* best = nullptr;
  for (const auto& directive : directives_) {
    // The match is a plain character prefix, and an empty path prefixes every target. With
    // "vardeko_lib=warn,vardeko_lib::persister=off", target vardeko_lib::persister picks "off", so
    // even ERROR fails.
    if (!target.starts_with(directive.path)) continue;
    // The longest path wins; among equals the later directive.
    if (best == nullptr || directive.path.size() >= best->path.size()) best = &directive;
  }
  return best != nullptr && best->level && level <= *best->level;
}

std::optional<Level> Filter::most_verbose() const {
  std::optional<Level> most;
  for (const auto& directive : directives_)
    if (directive.level && (!most || *directive.level > *most)) most = directive.level;
  return most;
}

}  // namespace vardeko_lib::logging
