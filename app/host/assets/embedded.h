#pragma once
// The front end's build output as it is compiled into the executable: every
// file of the build folder, each one complete Brotli stream, with the CSP
// hashes of its scripts. The table itself is generated at build time.
#include <cstdint>
#include <span>
#include <string_view>

namespace vardeko_lib::assets {

struct EmbeddedFile {
  std::string_view path;  // inside the build folder, with a leading "/"
  std::span<const std::uint8_t> brotli;
};

// The hashes of the inline scripts of one HTML document.
struct EmbeddedDocument {
  std::string_view path;
  std::span<const std::string_view> inline_script_hashes;
};

struct Bundle {
  std::span<const EmbeddedFile> files;
  // One quoted 'sha256-…' source per script file, of its bytes before compression.
  std::span<const std::string_view> script_hashes;
  std::span<const EmbeddedDocument> documents;
};

// The generated table of this build.
const Bundle& embedded_bundle();

}  // namespace vardeko_lib::assets
