/*
 * Checks the asset provider against a small bundle built in memory from Brotli-compressed strings,
 * then against the real embedded bundle. The Fixture owns the compressed streams and file table
 * its Bundle is made from, and each provider keeps a pointer to that Bundle, so the fixture must
 * outlive them. The helpers compress text, compute a CSP hash-source and look up a response
 * header.
 */
#include "app/host/assets/asset_provider.h"

#include <brotli/encode.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace vardeko_lib::assets {
namespace {

std::vector<std::uint8_t> brotli(std::string_view text) {
  // Capacity for the worst case; BrotliEncoderCompress overwrites `size` with the bytes it wrote,
  // which the resize below keeps.
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<std::uint8_t> out(size);
  // EXPECT rather than ASSERT because gtest's ASSERT macros work only in functions returning void,
  // and this helper returns a value.
  EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

// The CSP hash-source form of the bytes: their SHA-256 digest, base64-encoded and wrapped as
// 'sha256-...', the form the bundle lists for each script.
std::string csp_hash(std::string_view bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()),
                    static_cast<gssize>(bytes.size()));
  guint8 digest[32];
  // In-out: the buffer's size goes in and the digest length comes out; 32 bytes holds a SHA-256
  // digest.
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* base64 = g_base64_encode(digest, length);
  std::string source = std::string("'sha256-") + base64 + "'";
  g_free(base64);
  return source;
}

// First header with exactly this name, or null; the pointer lives only as long as the response,
// and the tests use it within one expression.
const std::string* header(const Response& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return &value;
  }
  return nullptr;
}

// A small bundle made in the test, with one stream that does not decode.
class Fixture {
 public:
  // Without the document every fallback fails, which the 500 test relies on.
  explicit Fixture(bool with_document = true) {
    if (with_document) add("/index.html", "<html>document</html>");
    add("/assets/app-1.js", "console.log(1)");
    add("/assets/app-1.css", "body{}");
    add("/brand/mark.svg", "<svg/>");
    add("/about.html", "<html>about</html>");
    add("/docs/index.html", "<html>docs</html>");
    // A stream that does not decode, so serving it must fall through like a missing file.
    streams_.push_back({0x1b, 0xff, 0x00, 0x42});  // not Brotli
    files_.push_back({"/broken.js", streams_.back()});
    // Built after the last file is added, once files_ no longer grows.
    bundle_ = Bundle{files_, hashes_, documents_};
  }
  AssetProvider provider() const { return AssetProvider(bundle_); }

  std::string_view hashes_[2] = {"'sha256-AAA='", "'sha256-BBB='"};
  std::string_view inline_[1] = {"'sha256-INLINE='"};
  // Only /about.html lists an inline hash, so only its policy gains 'sha256-INLINE='.
  EmbeddedDocument documents_[1] = {{"/about.html", inline_}};

 private:
  void add(std::string_view path, std::string_view text) {
    streams_.push_back(brotli(text));
    files_.push_back({path, streams_.back()});
  }
  std::deque<std::vector<std::uint8_t>> streams_;  // stable addresses
  std::vector<EmbeddedFile> files_;
  Bundle bundle_;
};

TEST(RequestPath, KeepsOnlyTheDecodedPath) {
  // "#a?b" is cut at '#', the first of the two; "//" loses one slash and stays "/"; bad escapes
  // stay literal.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"vardeko://localhost", ""},
      {"vardeko://localhost/", ""},
      {"vardeko://localhost?x=1", ""},
      {"vardeko://localhost/index.html?x=1#top", "/index.html"},
      {"vardeko://localhost/page#a?b", "/page"},
      {"vardeko://localhost/settings/", "/settings"},
      {"vardeko://localhost/a%20b%2Fc.js", "/a b/c.js"},
      {"vardeko://localhost/bad%zz%4", "/bad%zz%4"},
      {"vardeko://localhost//", "/"},
  };
  for (const auto& [uri, path] : cases) EXPECT_EQ(request_path(uri), path) << uri;
}

TEST(AssetProvider, ServesFilesAndFallsBackToTheDocument) {
  Fixture fixture;
  auto provider = fixture.provider();
  struct Case {
    std::string_view uri, body, type;
    bool policy;
  };
  // /settings and /broken.js have no servable file, so they fall back to the document and get its
  // body, HTML type and policy.
  const Case cases[] = {
      {"vardeko://localhost", "<html>document</html>", "text/html", true},
      {"vardeko://localhost/", "<html>document</html>", "text/html", true},
      {"vardeko://localhost/settings", "<html>document</html>", "text/html", true},
      {"vardeko://localhost/assets/app-1.js?v=2", "console.log(1)", "text/javascript", false},
      {"vardeko://localhost/assets/app-1.css", "body{}", "text/css", false},
      {"vardeko://localhost/brand/mark.svg", "<svg/>", "image/svg+xml", false},
      {"vardeko://localhost/about", "<html>about</html>", "text/html", true},
      {"vardeko://localhost/docs/", "<html>docs</html>", "text/html", true},
      // A stream that does not decode counts as missing.
      {"vardeko://localhost/broken.js", "<html>document</html>", "text/html", true},
  };
  for (const auto& c : cases) {
    auto response = provider.serve(c.uri);
    EXPECT_EQ(response.status, 200) << c.uri;
    EXPECT_EQ(response.body, c.body) << c.uri;
    EXPECT_EQ(response.content_type, c.type) << c.uri;
    // The policy header comes only with HTML answers, while the origin header comes with every
    // answer.
    EXPECT_EQ(header(response, "Content-Security-Policy") != nullptr, c.policy) << c.uri;
    const auto* origin = header(response, "Access-Control-Allow-Origin");
    ASSERT_NE(origin, nullptr) << c.uri;
    EXPECT_EQ(*origin, "vardeko://localhost");
  }
}

TEST(AssetProvider, PolicyCarriesTheScriptHashesAndTheDocumentsOwnInlineHashes) {
  Fixture fixture;
  auto provider = fixture.provider();
  // The bare document gets the two bundle hashes in table order and no inline one, since
  // /index.html is not among the documents.
  EXPECT_EQ(*header(provider.serve("vardeko://localhost/"), "Content-Security-Policy"),
            "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
            "font-src 'self' data:; connect-src 'self' ipc:; "
            "script-src 'self' 'sha256-AAA=' 'sha256-BBB='");
  EXPECT_TRUE(header(provider.serve("vardeko://localhost/about.html"), "Content-Security-Policy")
                  ->ends_with("script-src 'self' 'sha256-AAA=' 'sha256-BBB=' 'sha256-INLINE='"));
}

TEST(AssetProvider, MissingDocumentAnswers500InPlainText) {
  Fixture fixture(/*with_document=*/false);
  auto provider = fixture.provider();
  // Each of these ends on the missing document, the undecodable stream included.
  for (std::string_view uri : {"vardeko://localhost/", "vardeko://localhost/nowhere",
                               "vardeko://localhost/broken.js"}) {
    auto response = provider.serve(uri);
    EXPECT_EQ(response.status, 500) << uri;
    EXPECT_EQ(response.content_type, "text/plain");
    EXPECT_FALSE(response.body.empty());
  }
  // A file that is there is still served.
  EXPECT_EQ(provider.serve("vardeko://localhost/about.html").status, 200);
}

TEST(Decompress, RefusesTruncatedAndTrailingBytes) {
  auto stream = brotli(std::string(5000, 'x') + "end");
  EXPECT_EQ(decompress(stream), std::string(5000, 'x') + "end");
  // Two bytes short: the decoder asks for more input, which counts as truncation.
  EXPECT_EQ(decompress(std::span(stream).first(stream.size() - 2)), std::nullopt);
  auto trailing = stream;
  trailing.push_back(0);
  // One extra byte after a complete stream decodes successfully but leaves input, so it is
  // refused.
  EXPECT_EQ(decompress(trailing), std::nullopt);
  // An empty span is refused as well.
  EXPECT_EQ(decompress({}), std::nullopt);
}

TEST(EmbeddedBundle, HoldsTheDocumentAndAHashForEveryScript) {
  // The real build output embedded in the program, not the fixture.
  const Bundle& bundle = embedded_bundle();
  AssetProvider provider(bundle);
  auto document = provider.get("/index.html");
  ASSERT_TRUE(document.has_value());
  EXPECT_NE(document->find("id=\"root\""), std::string::npos);

  std::size_t scripts = 0;
  for (const auto& file : bundle.files) {
    ASSERT_TRUE(file.path.starts_with('/')) << file.path;
    auto bytes = provider.get(file.path);
    ASSERT_TRUE(bytes.has_value()) << file.path;
    if (!file.path.ends_with(".js")) continue;
    ++scripts;
    // Each .js file's hash, taken over its decoded bytes, must be in the bundle's list.
    EXPECT_NE(std::ranges::find(bundle.script_hashes, csp_hash(*bytes)), bundle.script_hashes.end())
        << file.path;
  }
  EXPECT_GT(scripts, 0u);
  EXPECT_EQ(bundle.script_hashes.size(), scripts);

  // script-src holds exactly the script files' hashes: the document has no inline script, so
  // nothing inline may run in it.
  std::string script_src = "script-src 'self'";
  for (auto hash : bundle.script_hashes) script_src += " " + std::string(hash);
  EXPECT_TRUE(header(provider.serve("vardeko://localhost/"), "Content-Security-Policy")
                  ->ends_with("; " + script_src));
}

}  // namespace
}  // namespace vardeko_lib::assets
