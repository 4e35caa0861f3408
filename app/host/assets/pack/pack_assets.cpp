// Build-time tool: turns the front end's build folder into a C++ source that
// holds every file as one Brotli stream (quality 11, window of 22 bits), the
// CSP hashes of the script files, and the hashes of each HTML document's
// inline scripts.
//
//   vardeko_pack_assets <build folder> <output .cpp>
#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Packed {
  std::string path;
  std::vector<std::uint8_t> brotli;
};

struct Document {
  std::string path;
  std::vector<std::string> inline_hashes;
};

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> compress(const std::string& bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) size = bytes.size() + 1024;
  std::vector<std::uint8_t> out(size);
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, 22, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             out.data())) {
    return {};
  }
  out.resize(size);
  return out;
}

// 'sha256-' and the standard base64 of the digest, quoted, as a CSP source.
std::string csp_hash(std::string_view bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()),
                    static_cast<gssize>(bytes.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* base64 = g_base64_encode(digest, length);
  std::string source = std::string("'sha256-") + base64 + "'";
  g_free(base64);
  return source;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The contents of every <script> element without a src attribute.
std::vector<std::string> inline_scripts(const std::string& html) {
  std::vector<std::string> found;
  const std::string folded = lower(html);
  std::size_t at = 0;
  while ((at = folded.find("<script", at)) != std::string::npos) {
    std::size_t tag_end = folded.find('>', at);
    if (tag_end == std::string::npos) break;
    std::string_view tag(folded.data() + at, tag_end - at);
    bool has_src = false;
    for (std::size_t s = tag.find("src"); s != std::string_view::npos; s = tag.find("src", s + 3)) {
      bool starts_word = s > 0 && std::isspace(static_cast<unsigned char>(tag[s - 1]));
      std::size_t after = s + 3;
      while (after < tag.size() && std::isspace(static_cast<unsigned char>(tag[after]))) ++after;
      if (starts_word && after < tag.size() && tag[after] == '=') has_src = true;
    }
    std::size_t close = folded.find("</script", tag_end);
    if (close == std::string::npos) break;
    if (!has_src) found.emplace_back(html.substr(tag_end + 1, close - tag_end - 1));
    at = close;
  }
  return found;
}

std::string literal(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f || c == '?') {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\%03o", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <build folder> <output .cpp>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  std::error_code ec;
  if (!fs::is_regular_file(root / "index.html", ec)) {
    std::fprintf(stderr, "%s has no index.html: build the front end first\n", root.c_str());
    return 1;
  }

  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  if (ec) {
    std::fprintf(stderr, "cannot list %s: %s\n", root.c_str(), ec.message().c_str());
    return 1;
  }
  std::ranges::sort(files);

  std::vector<Packed> packed;
  std::vector<std::string> script_hashes;
  std::vector<Document> documents;
  for (const auto& file : files) {
    std::string path = "/" + fs::relative(file, root).generic_string();
    std::string bytes = read_all(file);
    auto brotli = compress(bytes);
    if (brotli.empty()) {
      std::fprintf(stderr, "cannot compress %s\n", file.c_str());
      return 1;
    }
    packed.push_back({path, std::move(brotli)});
    if (path.ends_with(".js")) script_hashes.push_back(csp_hash(bytes));
    if (path.ends_with(".html")) {
      Document document{path, {}};
      for (const auto& script : inline_scripts(bytes)) {
        document.inline_hashes.push_back(csp_hash(script));
      }
      documents.push_back(std::move(document));
    }
  }

  std::ostringstream out;
  out << "// Generated at build time from the front end's build folder; do not edit.\n"
         "#include \"app/host/assets/embedded.h\"\n\n"
         "namespace vardeko_lib::assets {\nnamespace {\n\n";
  for (std::size_t i = 0; i < packed.size(); ++i) {
    out << "// " << packed[i].path << "\nconstexpr std::uint8_t kFile" << i << "[] = {";
    for (std::size_t b = 0; b < packed[i].brotli.size(); ++b) {
      if (b % 24 == 0) out << "\n";
      out << static_cast<unsigned>(packed[i].brotli[b]) << ",";
    }
    out << "\n};\n\n";
  }
  out << "constexpr EmbeddedFile kFiles[] = {\n";
  for (std::size_t i = 0; i < packed.size(); ++i) {
    out << "    {" << literal(packed[i].path) << ", kFile" << i << "},\n";
  }
  out << "};\n\n";

  auto write_hashes = [&out](std::string_view name, const std::vector<std::string>& hashes) {
    if (hashes.empty()) return false;
    out << "constexpr std::string_view " << name << "[] = {\n";
    for (const auto& hash : hashes) out << "    " << literal(hash) << ",\n";
    out << "};\n\n";
    return true;
  };
  bool any_scripts = write_hashes("kScriptHashes", script_hashes);
  std::vector<bool> any_inline;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    any_inline.push_back(
        write_hashes("kInline" + std::to_string(i), documents[i].inline_hashes));
  }
  out << "constexpr EmbeddedDocument kDocuments[] = {\n";
  for (std::size_t i = 0; i < documents.size(); ++i) {
    out << "    {" << literal(documents[i].path) << ", "
        << (any_inline[i] ? "kInline" + std::to_string(i) : std::string("{}")) << "},\n";
  }
  out << "};\n\n"
      << "constexpr Bundle kBundle{kFiles, "
      << (any_scripts ? "kScriptHashes" : "std::span<const std::string_view>{}")
      << ", kDocuments};\n\n}  // namespace\n\n"
         "const Bundle& embedded_bundle() { return kBundle; }\n\n"
         "}  // namespace vardeko_lib::assets\n";

  // Written through a temporary file so that an interrupted run leaves no half source.
  const fs::path target = argv[2];
  const fs::path temporary = target.string() + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file) {
      std::fprintf(stderr, "cannot write %s\n", temporary.c_str());
      return 1;
    }
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    std::fprintf(stderr, "cannot write %s: %s\n", target.c_str(), ec.message().c_str());
    return 1;
  }
  return 0;
}
