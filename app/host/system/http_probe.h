#pragma once
// One GET through an account's proxy on libcurl: an HTTP proxy is always
// reached through a CONNECT tunnel, a SOCKS5 proxy resolves the names itself
// (socks5h). Errors are libcurl's own texts.
#include <cstddef>

#include "app/host/desktop/services.h"

namespace vardeko_lib::system {

class CurlHttpProbe final : public desktop::HttpProbe {
 public:
  // The longest answer read; a longer one is cut there.
  static constexpr std::size_t kMaxAnswer = 64 * 1024;

  CurlHttpProbe();
  // Blocks for up to the timeout; callable from any thread.
  std::expected<std::string, std::string> get(const std::string& url, const Proxy& proxy,
                                              std::chrono::seconds timeout) override;
};

}  // namespace vardeko_lib::system
