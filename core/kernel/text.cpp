/*
 * Walks UTF-8 text one scalar at a time with a lenient decoder that never reads past the end. A
 * stray or cut-off byte sequence counts as a scalar of its own instead of failing. trim, counting
 * and cutting all use this same step, so their counts and cut points agree.
 */
#include "core/kernel/text.h"

#include <cstdint>

namespace vardeko_core::kernel {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Continuation bytes and lead bytes from 0xF8 up are taken as one-byte scalars.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;  // a stray byte counts as one
}

// Decodes the scalar at `pos`; advances `pos` past it.
char32_t decode(std::string_view s, std::size_t& pos) {
  auto lead = static_cast<unsigned char>(s[pos]);
  std::size_t len = sequence_length(lead);
  // A sequence cut off by the end of the text is shortened to the bytes that remain.
  if (pos + len > s.size()) len = s.size() - pos;
  // The mask keeps the lead byte's payload bits. For "é" (C3 A9), 0xC3 & 0x1F gives 3, and 3 << 6
  // | 0x29 gives 0xE9.
  char32_t c = len == 1 ? lead : lead & (0xFF >> (len + 1));
  for (std::size_t i = 1; i < len; ++i) c = c << 6 | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
  pos += len;
  return c;
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::string_view trim(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!is_white_space(decode(text, next))) break;
    start = next;
  }
  std::size_t end = text.size();
  while (end > start) {
    // Steps back over continuation bytes to the lead byte, never past start. For "a" followed by
    // C2 A0, end 3 steps back to byte 1, decodes U+00A0, and trims the text to "a".
    std::size_t begin = end - 1;
    while (begin > start && is_continuation(static_cast<unsigned char>(text[begin]))) --begin;
    std::size_t probe = begin;
    if (!is_white_space(decode(text, probe))) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

std::string trimmed(std::string_view text) { return std::string(trim(text)); }

std::size_t scalar_count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < text.size(); ++n) decode(text, pos);
  return n;
}

std::string_view first_scalars(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < text.size(); ++i) decode(text, pos);
  return text.substr(0, pos);
}

std::string clip_with_ellipsis(std::string_view text, std::size_t limit) {
  if (scalar_count(text) <= limit) return std::string(text);
  // One scalar is held back for the ellipsis: "abcdef" with limit 4 gives "abc…". With limit 0,
  // any non-empty text becomes the ellipsis alone.
  std::string out(first_scalars(text, limit == 0 ? 0 : limit - 1));
  out += "\u2026";
  return out;
}

}  // namespace vardeko_core::kernel
