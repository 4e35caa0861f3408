/*
 * Parses address text into a Url the way a browser's URL parser does, and writes it back as href
 * and origin. clean_input first trims and repairs the text, then UrlParser::run walks it one byte
 * at a time through a state machine, stepping p back whenever a state hands the current byte on to
 * the next one. Hosts go through parse_host, which keeps bracketed IPv6, percent-encodes hosts of
 * non-special schemes and sends special ones through ICU's UTS 46 mapping and then the IPv4
 * reader. Path segments collect in path_ and are joined after the loop; every failure becomes an
 * InvalidUrl error carrying one of the short reason texts.
 */
#include "core/recipes/url.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <vector>

#include <unicode/uidna.h>

namespace vardeko_core::recipes {

namespace {

// Returned by at() past either end, so the states see an end marker that no byte value from 0 to
// 255 can equal.
constexpr int kEof = -1;

// Reason texts passed as the detail of the InvalidUrl error.
constexpr const char* kRelative = "relative URL without a base";
constexpr const char* kEmptyHost = "empty host";
constexpr const char* kBadPort = "invalid port number";
constexpr const char* kBadIpv4 = "invalid IPv4 address";
constexpr const char* kBadIpv6 = "invalid IPv6 address";
constexpr const char* kBadDomain = "invalid international domain name";
constexpr const char* kBadHostChar = "invalid domain character";

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
int hex_value(int c) {
  if (is_digit(c)) return c - '0';
  // Meant for hex digits only: OR-ing 0x20 folds 'B' to 'b', giving 11.
  return (c | 0x20) - 'a' + 10;
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return to_lower(x) == to_lower(y); });
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) {
  // Special schemes get slash skipping, backslashes as separators and the full host parser; any
  // other scheme keeps its host as written.
  return default_port(scheme).has_value() || scheme == "file";
}

// ---- percent-encoding ------------------------------------------------------

// Each set contains the previous one it names; bytes outside printable ASCII
// are in all of them, which encodes every UTF-8 sequence byte by byte.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

bool must_encode(unsigned char c, EncodeSet set) {
  // Control bytes, DEL and every non-ASCII byte are encoded whatever the set.
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::C0Control:
      return false;
    case EncodeSet::Fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery:
      return c == '\'' || must_encode(c, EncodeSet::Query);
    case EncodeSet::Path:
      return c == '?' || c == '`' || c == '{' || c == '}' || must_encode(c, EncodeSet::Query);
    case EncodeSet::Userinfo:
      return c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') ||
             c == '|' || must_encode(c, EncodeSet::Path);
  }
  return true;
}

void append_encoded(std::string& out, char c, EncodeSet set) {
  const auto b = static_cast<unsigned char>(c);
  if (!must_encode(b, set)) {
    out += c;
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  // Upper-case hex digits: byte 0xE1 becomes "%E1".
  out += kHex[b >> 4];
  out += kHex[b & 0xF];
}

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Only a complete "%XX" with two hex digits is decoded; "%4" or "%zz" stays as written.
    if (s[i] == '%' && i + 2 < s.size() && is_hex(s[i + 1]) && is_hex(s[i + 2])) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Ill-formed UTF-8 becomes U+FFFD, one for each maximal invalid part, the way
// a browser decodes bytes into the text it then parses.
std::string well_formed_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
      out += s[i++];
      continue;
    }
    // need is the number of continuation bytes the lead byte asks for; leads 0x80 to 0xC1 and
    // above 0xF4 keep it at zero and are replaced on their own.
    int need = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      // lower and upper narrow only the first continuation byte, refusing overlong forms after
      // 0xE0 and 0xF0, surrogates after 0xED and code points past U+10FFFF after 0xF4.
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;
    }
    std::size_t j = i + 1;
    bool whole = need > 0;
    for (int k = 0; k < need; ++k, ++j) {
      const auto b = j < s.size() ? static_cast<unsigned char>(s[j]) : 0;
      // On a bad byte j stays on it, so it is read again as a lead: bytes E2 82 41 give one U+FFFD
      // for E2 82, then 'A'.
      if (j >= s.size() || b < (k == 0 ? lower : 0x80) || b > (k == 0 ? upper : 0xBF)) {
        whole = false;
        break;
      }
    }
    if (whole) {
      out.append(s.substr(i, j - i));
    } else {
      out += "\xEF\xBF\xBD";
    }
    i = j;
  }
  return out;
}

// Leading and trailing C0 controls and spaces go; tabs and line breaks go
// wherever they are.
std::string clean_input(std::string_view input) {
  // Bytes up to 0x20 are the C0 controls and space; only the two ends are trimmed of these.
  auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  // Non-ASCII text is repaired here, so the parser's states only see well-formed UTF-8.
  return is_ascii(out) ? out : well_formed_utf8(out);
}

// ---- hosts -------------------------------------------------------------------

bool is_forbidden_host_char(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_char(unsigned char c) {
  // A domain additionally refuses every control byte, '%' and DEL.
  return is_forbidden_host_char(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Numbers larger than any address saturate here; they are refused later.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

// A decimal, 0-prefixed octal or 0x-prefixed hexadecimal part of an IPv4 address.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int radix = 10;
  // "0x" alone leaves s empty and reads as 0; a single "0" stays decimal, while "010" is octal 8.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    radix = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    radix = 8;
    s.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : s) {
    const bool ok = radix == 16 ? is_hex(c) : (c >= '0' && c < '0' + radix);
    if (!ok) return std::nullopt;
    // Saturating at 2^40 keeps value * 16 far below 2^64 however long the digit string.
    value = std::min(value * radix + hex_value(c), kSaturated);
  }
  return value;
}

// A domain whose last label is a number is meant as an IPv4 address.
bool ends_in_number(std::string_view s) {
  // One trailing dot is ignored, so "1.2.3.4." still ends in a number.
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  const auto dot = s.rfind('.');
  const auto last = dot == std::string_view::npos ? s : s.substr(dot + 1);
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  // A last label such as "0x1f" also counts, so "example.0x1f" is sent to parse_ipv4 and refused
  // there.
  return parse_ipv4_number(last).has_value();
}

// One to four numbers; the last one fills all the bytes the others leave.
std::optional<std::uint32_t> parse_ipv4(std::string_view s) {
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    const auto dot = s.find('.', start);
    const auto part = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (count == numbers.size()) return std::nullopt;
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last number may fill 5 - count bytes: below 2^32 alone, below 256 as the fourth. Example:
  // "127.1" gives 127 << 24 plus 1, written 127.0.0.1.
  if (numbers[count - 1] >= std::uint64_t{1} << (8 * (5 - count))) return std::nullopt;
  std::uint64_t address = numbers[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) out += '.';
  }
  return out;
}

using Ipv6 = std::array<std::uint16_t, 8>;

std::optional<Ipv6> parse_ipv6(std::string_view s) {
  Ipv6 address{};
  std::size_t piece = 0;
  // compress is the piece index where "::" stood; the zero run is opened there after the loop.
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> int { return i < s.size() ? static_cast<unsigned char>(s[i]) : kEof; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // A leading "::" leaves piece 0 at zero and starts the compressed run at piece 1.
    compress = ++piece;
  }
  while (at(p) != kEof) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      // The second ':' of an inner "::"; a second "::" is refused just above.
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // At most four hex digits per piece; a fifth makes the next test see a non-colon and refuse.
    while (length < 4 && is_hex(at(p))) {
      value = value * 16 + hex_value(at(p));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0 || piece > 6) return std::nullopt;
      p -= length;
      int numbers_seen = 0;
      while (at(p) != kEof) {
        if (numbers_seen > 0) {
          if (at(p) != '.' || numbers_seen >= 4) return std::nullopt;
          ++p;
        }
        if (!is_digit(at(p))) return std::nullopt;
        std::optional<unsigned> v4;
        while (is_digit(at(p))) {
          const unsigned digit = at(p) - '0';
          if (!v4) {
            v4 = digit;
          } else if (*v4 == 0) {
            return std::nullopt;
          } else {
            v4 = *v4 * 10 + digit;
          }
          if (*v4 > 255) return std::nullopt;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *v4);
        ++numbers_seen;
        // Two numbers fill one 16-bit piece, high byte first.
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      if (at(p) == kEof) return std::nullopt;
    } else if (at(p) != kEof) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces written after "::" to the end. Example "1::2": 1 sits in piece 0, 2 in
    // piece 2 and compress is 2, so one swap moves 2 to piece 7.
    std::size_t swaps = piece - *compress;
    for (std::size_t i = 7; i != 0 && swaps > 0; --i, --swaps) {
      std::swap(address[i], address[*compress + swaps - 1]);
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

// Lower-case hexadecimal pieces; the first longest run of two or more zero
// pieces becomes "::".
std::string serialize_ipv6(const Ipv6& address) {
  std::optional<std::size_t> compress;
  // best starts at 1 so a lone zero piece is never compressed; the strict '>' keeps the first of
  // equal runs.
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j == i ? i + 1 : j;
  }
  std::string out;
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < 8; ++i) {
    if (compress && i == *compress) {
      // The piece before already wrote its ':', so only one more is added unless the run starts
      // the address.
      out += i == 0 ? "::" : ":";
      i += best - 1;
      continue;
    }
    std::string piece;
    // Digits are built from the low end; the empty check writes "0" for a zero piece.
    for (unsigned v = address[i]; piece.empty() || v != 0; v >>= 4) piece.insert(piece.begin(), kHex[v & 0xF]);
    out += piece;
    if (i != 7) out += ':';
  }
  return out;
}

// Opened once; it is nullptr if ICU fails, and domain_to_ascii then refuses every domain that
// needs it.
const UIDNA* uts46() {
  // Immutable once opened and shared by every thread; it lives as long as the process.
  static const UIDNA* idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* opened = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                        UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                    &status);
    return U_SUCCESS(status) ? opened : nullptr;
  }();
  return idna;
}

// Hyphen placement and DNS length limits are not checked for web addresses.
constexpr std::uint32_t kToleratedIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                               UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                               UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

bool has_punycode_label(std::string_view domain) {
  // start may equal the size, so an empty last label after a trailing dot is still visited.
  for (std::size_t start = 0; start <= domain.size();) {
    const auto dot = domain.find('.', start);
    const auto label = domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // An ASCII label starting "xn--" in any case is punycode and must go through ICU to be
    // checked, not merely lower-cased.
    if (label.size() >= 4 && iequals(label.substr(0, 4), "xn--")) return true;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return false;
}

// UTS 46 ToASCII, non-transitional, without the strict STD3 and length rules.
std::optional<std::string> domain_to_ascii(const std::string& domain) {
  // Plain ASCII only needs lower-casing, done without ICU.
  if (is_ascii(domain) && !has_punycode_label(domain)) {
    std::string out = domain;
    std::transform(out.begin(), out.end(), out.begin(), to_lower);
    return out;
  }
  const UIDNA* idna = uts46();
  // The size limit keeps the int32_t casts below in range.
  if (idna == nullptr || domain.size() > INT32_MAX / 4) return std::nullopt;
  // First try with a buffer of at least 64 bytes; on overflow ICU reports the length it needs, the
  // buffer is resized and the call repeated once.
  std::string out(std::max<std::size_t>(domain.size() + 16, 64), '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                                  out.data(), static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.resize(static_cast<std::size_t>(length));
      continue;
    }
    // Any IDNA error outside the tolerated set, or an empty result, refuses the domain.
    if (U_FAILURE(status) || (info.errors & ~kToleratedIdnaErrors) != 0 || length <= 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::nullopt;
}

std::expected<std::string, const char*> parse_host(std::string_view input, bool special) {
  // A bracketed host is IPv6 and is written back in brackets in its shortest form.
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::unexpected(kBadIpv6);
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(kBadIpv6);
    return "[" + serialize_ipv6(*address) + "]";
  }
  if (!special) {
    // Hosts of other schemes are kept as written, only percent-encoded.
    std::string out;
    for (char c : input) {
      if (is_forbidden_host_char(static_cast<unsigned char>(c))) return std::unexpected(kBadHostChar);
      append_encoded(out, c, EncodeSet::C0Control);
    }
    return out;
  }
  // Special hosts are percent-decoded and repaired to UTF-8 before ICU maps them, so
  // "tiếngviệt.vn" becomes "xn--tingvit-5t4cyc.vn".
  std::string domain = percent_decode(input);
  if (!is_ascii(domain)) domain = well_formed_utf8(domain);
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return std::unexpected(kBadDomain);
  if (std::any_of(ascii->begin(), ascii->end(),
                  [](char c) { return is_forbidden_domain_char(static_cast<unsigned char>(c)); })) {
    return std::unexpected(kBadHostChar);
  }
  if (ends_in_number(*ascii)) {
    const auto address = parse_ipv4(*ascii);
    if (!address) return std::unexpected(kBadIpv4);
    return serialize_ipv4(*address);
  }
  return *ascii;
}

// ---- paths -------------------------------------------------------------------

bool is_single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }

// Percent-encoded dots count: ".%2e", "%2E." and "%2e%2e" all mean the parent segment.
bool is_double_dot(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// A letter followed by ':' or '|', as in "C:" or "C|".
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

}  // namespace

// The address parser's state machine, run once over the cleaned input.
class UrlParser {
 public:
  // The input is cleaned once; every state reads the cleaned copy through at().
  explicit UrlParser(std::string_view input) : in_(clean_input(input)) {}

  std::expected<Url, kernel::AppError> run();

 private:
  enum class State {
    SchemeStart,
    Scheme,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    PathOrAuthority,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
  };

  static std::unexpected<kernel::AppError> fail(const char* why) {
    return std::unexpected(kernel::AppError(kernel::ErrorCode::InvalidUrl, why));
  }
  // Indexes outside the input, including a negative one, read as kEof.
  int at(std::ptrdiff_t i) const {
    return i >= 0 && i < static_cast<std::ptrdiff_t>(in_.size()) ? static_cast<unsigned char>(in_[i]) : kEof;
  }
  // "?" starts the query and "#" the fragment.
  bool enter_query_or_fragment(int c, State& state) {
    if (c == '?') {
      // emplace marks the query present even if it stays empty, so "a?" keeps its '?' in href.
      url_.query_.emplace();
      state = State::Query;
      return true;
    }
    if (c == '#') {
      url_.fragment_.emplace();
      state = State::Fragment;
      return true;
    }
    return false;
  }
  void shorten_path() {
    if (url_.scheme_ == "file" && path_.size() == 1 && path_[0].size() == 2 && is_alpha(path_[0][0]) &&
        path_[0][1] == ':') {
      return;  // "file:///C:/.." keeps its drive
    }
    if (!path_.empty()) path_.pop_back();
  }

  // url_ fills as the states go, while path_ holds the hierarchical path's segments until run()
  // joins them.
  std::string in_;
  Url url_;
  std::vector<std::string> path_;
};

std::expected<Url, kernel::AppError> UrlParser::run() {
  // buffer gathers the scheme, the authority, the host, the port or the current path segment,
  // whichever the state is reading; the flags hold across loop turns.
  State state = State::SchemeStart;
  std::string buffer;
  bool special = false;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  const auto end = static_cast<std::ptrdiff_t>(in_.size());

  // p runs up to end inclusive so each state sees kEof; a state that passes the current byte on
  // does --p, and the loop's ++p returns to it.
  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = at(p);
    // Backslash ends the authority only for special schemes.
    const bool ends_authority = c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\');
    switch (state) {
      case State::SchemeStart:
        // An address must start with a letter and name a scheme; "example.com" fails below, having
        // no ':' before its end.
        if (!is_alpha(c)) return fail(kRelative);
        buffer += to_lower(static_cast<char>(c));
        state = State::Scheme;
        break;

      case State::Scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer += to_lower(static_cast<char>(c));
        } else if (c == ':') {
          url_.scheme_ = std::move(buffer);
          buffer.clear();
          special = is_special_scheme(url_.scheme_);
          if (url_.scheme_ == "file") {
            state = State::File;
          } else if (special) {
            state = State::SpecialAuthoritySlashes;
          } else if (at(p + 1) == '/') {
            state = State::PathOrAuthority;
            ++p;
          } else {
            url_.opaque_path_ = true;
            state = State::OpaquePath;
          }
        } else {
          return fail(kRelative);
        }
        break;

      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        // Two slashes are skipped; otherwise p steps back so "http:example.com" still reaches the
        // authority.
        if (c == '/' && at(p + 1) == '/') {
          ++p;
        } else {
          --p;
        }
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        // Any number of slashes and backslashes may follow a special scheme.
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --p;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::Authority:
        if (c == '@') {
          // The last "@" ends the user info; earlier ones belong to it.
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (char b : buffer) {
            // The first ':' in the whole user info, tracked across '@'s, splits username from
            // password: "u:p@h" gives username "u" and password "p".
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url_.password_ : url_.username_, b, EncodeSet::Userinfo);
          }
          buffer.clear();
        } else if (ends_authority) {
          if (at_sign_seen && buffer.empty()) return fail(kEmptyHost);
          // Rewinds to just before the buffered text, so Host rereads the part after the last '@',
          // or the whole authority if there was none.
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::Host:
        // A ':' inside "[...]" belongs to the IPv6 address, not to a port.
        if (const bool port_follows = c == ':' && !inside_brackets; port_follows || ends_authority) {
          // An empty host is allowed only for a non-special scheme with no port.
          if (buffer.empty() && (port_follows || special)) return fail(kEmptyHost);
          auto host = parse_host(buffer, special);
          if (!host) return fail(host.error());
          url_.host_ = std::move(*host);
          buffer.clear();
          if (port_follows) {
            state = State::Port;
          } else {
            state = State::PathStart;
            --p;
          }
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += static_cast<char>(c);
        }
        break;

      case State::Port:
        if (is_digit(c)) {
          buffer += static_cast<char>(c);
        } else if (ends_authority) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (char d : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              // Checked after each digit, so no digit string can overflow.
              if (port > 65535) return fail(kBadPort);
            }
            if (default_port(url_.scheme_) == port) {
              url_.port_.reset();
            } else {
              url_.port_ = static_cast<std::uint16_t>(port);
            }
            buffer.clear();
          }
          state = State::PathStart;
          --p;
        } else {
          return fail(kBadPort);
        }
        break;

      case State::File:
      case State::FileSlash:
        // "file:" takes up to two slashes or backslashes before its host.
        if (state == State::File) url_.host_ = std::string();
        if (c == '/' || c == '\\') {
          state = state == State::File ? State::FileSlash : State::FileHost;
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::FileHost:
        if (ends_authority) {
          --p;
          if (is_windows_drive_letter(buffer)) {
            // "file://C|/x": the drive letter is the first path segment, not a host.
            state = State::Path;
          } else {
            if (!buffer.empty()) {
              auto host = parse_host(buffer, true);
              if (!host) return fail(host.error());
              // A "localhost" host on a file URL is stored as empty.
              url_.host_ = *host == "localhost" ? std::string() : std::move(*host);
              buffer.clear();
            }
            state = State::PathStart;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::PathStart:
        if (special) {
          state = State::Path;
          // For special schemes one leading slash or backslash is consumed; the Path state turns
          // each segment's slash into the '/' written at join time.
          if (c != '/' && c != '\\') --p;
        } else if (!enter_query_or_fragment(c, state) && c != kEof) {
          state = State::Path;
          // Non-special: '?' or '#' starts the query or fragment with an empty path, the end of
          // input leaves the path empty, and a leading '/' is consumed.
          if (c != '/') --p;
        }
        break;

      case State::Path:
        if (c == kEof || c == '/' || (special && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || c == '\\';
          if (is_double_dot(buffer)) {
            shorten_path();
            // A final "." or ".." leaves an empty segment, so "/a/.." ends as "/" and "/a/." as
            // "/a/".
            if (!slash) path_.emplace_back();
          } else if (is_single_dot(buffer)) {
            if (!slash) path_.emplace_back();
          } else {
            // A leading drive letter in a file path is written with ':', so "C|" becomes "C:".
            if (url_.scheme_ == "file" && path_.empty() && is_windows_drive_letter(buffer)) buffer[1] = ':';
            path_.push_back(std::move(buffer));
          }
          buffer.clear();
          enter_query_or_fragment(c, state);
        } else {
          // Bytes are encoded as read; '%' passes through, so "%2e" segments are still recognised
          // as dots.
          append_encoded(buffer, static_cast<char>(c), EncodeSet::Path);
        }
        break;

      case State::OpaquePath:
        if (!enter_query_or_fragment(c, state) && c != kEof) {
          append_encoded(url_.path_, static_cast<char>(c), EncodeSet::C0Control);
        }
        break;

      case State::Query:
        if (c == '#') {
          url_.fragment_.emplace();
          state = State::Fragment;
        } else if (c != kEof) {
          // A single quote is encoded in the queries of special schemes only.
          append_encoded(*url_.query_, static_cast<char>(c), special ? EncodeSet::SpecialQuery : EncodeSet::Query);
        }
        break;

      case State::Fragment:
        if (c != kEof) append_encoded(*url_.fragment_, static_cast<char>(c), EncodeSet::Fragment);
        break;
    }
    if (p >= end) break;
  }

  if (!url_.opaque_path_) {
    // Each segment gets a leading '/', so ["a", ""] becomes "/a/".
    for (const auto& segment : path_) {
      url_.path_ += '/';
      url_.path_ += segment;
    }
  }
  return std::move(url_);
}

std::expected<Url, kernel::AppError> Url::parse(std::string_view input) { return UrlParser(input).run(); }

bool Url::is_special() const { return is_special_scheme(scheme_); }

std::string Url::href() const {
  std::string out = scheme_ + ':';
  if (host_) {
    out += "//";
    if (has_credentials()) {
      out += username_;
      if (!password_.empty()) out += ':' + password_;
      out += '@';
    }
    out += *host_;
    if (port_) out += ':' + std::to_string(*port_);
  } else if (!opaque_path_ && path_.starts_with("//")) {
    // Without "/." the path's empty first segment would read as an authority.
    out += "/.";
  }
  out += path_;
  if (query_) out += '?' + *query_;
  if (fragment_) out += '#' + *fragment_;
  return out;
}

std::string Url::origin() const {
  // A blob URL takes the origin of the http or https URL in its path; any other inner URL gives
  // "null".
  if (scheme_ == "blob") {
    const auto inner = parse(path_);
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  // Only schemes with a default port, http, https, ws, wss and ftp, have a tuple origin; file and
  // non-special schemes give "null".
  if (!default_port(scheme_)) return "null";
  std::string out = scheme_ + "://" + host_.value_or("");
  if (port_) out += ':' + std::to_string(*port_);
  return out;
}

}  // namespace vardeko_core::recipes
