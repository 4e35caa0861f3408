/*
 * Turns a request URI into a decoded asset path and looks it up in the embedded bundle, falling
 * back to an .html file, a directory's index.html and finally the main document. The found Brotli
 * stream is decompressed on each request. HTML answers carry a policy built from the bundle's
 * script hashes plus any inline hashes listed for that document. Every answer carries the origin
 * header, and a plain-text 500 comes only when even the document cannot be served.
 */
#include "app/host/assets/asset_provider.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "app/host/context/security_policy.h"

namespace vardeko_lib::assets {

namespace {

// Far above any file of the front end; a stream that claims more is refused
// rather than allowed to fill the memory.
constexpr std::size_t kMaxDecoded = 64u << 20;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs both digits inside the text; "%zz" or a trailing "%4" is copied as it
    // stands, so "/bad%zz%4" comes back unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]);
      int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // Decoding comes after the query and fragment are cut, so "%2F" becomes '/' inside the
        // path: "/a%20b%2Fc.js" gives "/a b/c.js".
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

std::string request_path(std::string_view uri) {
  std::string_view rest = uri;
  if (auto scheme = rest.find("://"); scheme != std::string_view::npos) {
    rest.remove_prefix(scheme + 3);
    auto slash = rest.find_first_of("/?#");
    rest = slash == std::string_view::npos || rest[slash] != '/' ? std::string_view{}
                                                                 : rest.substr(slash);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  // Only one slash goes: "/settings/" gives "/settings" and "//" gives "/".
  if (rest.ends_with('/')) rest.remove_suffix(1);
  return percent_decode(rest);
}

std::string_view content_type_for(std::string_view path) {
  if (path.ends_with(".html")) return "text/html";
  if (path.ends_with(".js")) return "text/javascript";
  if (path.ends_with(".css")) return "text/css";
  if (path.ends_with(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

std::optional<std::string> decompress(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::uint8_t buffer[16384];
  for (;;) {
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    // Checked after every chunk, so decoding stops at most one buffer past the cap.
    if (out.size() > kMaxDecoded) return std::nullopt;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // The stream ended but bytes remain, so trailing input is refused.
        if (available_in != 0) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      // All input is supplied up front, so needing more means the stream is truncated; an empty
      // span ends here too.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

std::optional<std::string> AssetProvider::get(std::string_view path) const {
  auto file = std::ranges::find(bundle_->files, path, &EmbeddedFile::path);
  if (file == bundle_->files.end()) return std::nullopt;
  return decompress(file->brotli);
}

std::string AssetProvider::policy_for(std::string_view path) const {
  // Bundle-wide script hashes first, then the document's inline ones when its path is listed in
  // documents; other paths get only the bundle's.
  std::vector<std::string> hashes(bundle_->script_hashes.begin(), bundle_->script_hashes.end());
  auto document = std::ranges::find(bundle_->documents, path, &EmbeddedDocument::path);
  if (document != bundle_->documents.end()) {
    hashes.insert(hashes.end(), document->inline_script_hashes.begin(),
                  document->inline_script_hashes.end());
  }
  return security_policy::document_policy(hashes);
}

Response AssetProvider::serve(std::string_view uri) const {
  std::string path = request_path(uri);
  if (path.empty()) path = kDocument;
  // Tried in order: "/about" misses, then finds "/about.html"; "/docs" reaches "/docs/index.html";
  // an unknown "/settings" ends at the document.
  const std::string candidates[] = {path, path + ".html", path + "/index.html",
                                    std::string(kDocument)};
  for (const auto& candidate : candidates) {
    auto body = get(candidate);
    // A missing file and a stream that fails to decode are treated alike, and the next candidate
    // is tried.
    if (!body) continue;
    Response response{.status = 200,
                      .content_type = std::string(content_type_for(candidate)),
                      .headers = {},
                      .body = std::move(*body)};
    // Type and policy follow the candidate actually served, not the requested path, so a fallback
    // to the document is sent as HTML with its policy.
    if (candidate.ends_with(".html")) {
      response.headers.emplace_back("Content-Security-Policy", policy_for(candidate));
    }
    response.headers.emplace_back("Access-Control-Allow-Origin", std::string(kOrigin));
    return response;
  }
  return Response{.status = 500,
                  .content_type = "text/plain",
                  .headers = {},
                  .body = "asset not found: " + path};
}

}  // namespace vardeko_lib::assets
