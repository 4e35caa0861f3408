# Writes a file's bytes as a C++ array: -DINPUT=<file> -DOUTPUT=<.cpp>
# -DNAMESPACE=<ns> -DSYMBOL=<name>; the source defines `std::span<const
# std::uint8_t> <name>()`.
file(READ "${INPUT}" _hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" _bytes "${_bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from ${INPUT}; do not edit.
#include <cstdint>
#include <span>

namespace ${NAMESPACE} {
namespace {
constexpr std::uint8_t kBytes[] = {
${_bytes}
};
}  // namespace
std::span<const std::uint8_t> ${SYMBOL}() { return kBytes; }
}  // namespace ${NAMESPACE}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
