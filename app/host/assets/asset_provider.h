#pragma once
// Answers the front-end web view's requests on the application's own scheme
// from the embedded build output: the lookup with its fallbacks, the content
// type, the policy header on HTML documents and the cross-origin header.
// Nothing of the front end is ever read from disk.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/host/assets/embedded.h"

namespace vardeko_lib::assets {

// The front end's own origin: secure, CORS-enabled scheme on "localhost".
inline constexpr std::string_view kOrigin = "vardeko://localhost";
inline constexpr std::string_view kDocument = "/index.html";
inline constexpr std::string_view kIndexUrl = "vardeko://localhost/index.html";

struct Response {
  int status = 200;
  std::string content_type;
  // Every header but the content type, in the order they are sent.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The asset path a request names: the URL's path without query and fragment,
// one trailing "/" dropped, percent escapes decoded ("" for the bare origin).
std::string request_path(std::string_view uri);

// By the file name: html, js, css and svg; anything else is plain bytes.
std::string_view content_type_for(std::string_view path);

// One complete Brotli stream, decoded in full; none when it is broken,
// truncated or followed by stray bytes.
std::optional<std::string> decompress(std::span<const std::uint8_t> stream);

class AssetProvider {
 public:
  explicit AssetProvider(const Bundle& bundle) : bundle_(&bundle) {}

  // The file's bytes, decompressed anew on every call; none when the path is
  // not in the table or its stream does not decode.
  std::optional<std::string> get(std::string_view path) const;

  std::span<const std::string_view> script_hashes() const { return bundle_->script_hashes; }

  // The policy sent with the document at `path`: the fixed directives and
  // script-src with 'self', the script files' hashes and the document's own
  // inline scripts' hashes.
  std::string policy_for(std::string_view path) const;

  // The whole answer to a request for `uri`.
  Response serve(std::string_view uri) const;

 private:
  const Bundle* bundle_;
};

}  // namespace vardeko_lib::assets
