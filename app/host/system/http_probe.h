#pragma once
// One GET through an account's proxy on libcurl: an HTTP proxy is always
// reached through a CONNECT tunnel, a SOCKS5 proxy resolves the names itself
// (socks5h). Errors are libcurl's own texts.
#include <atomic>
#include <cstddef>

#include "app/host/desktop/services.h"

namespace vardeko_lib::system {

class CurlHttpProbe final : public desktop::HttpProbe {
 public:
  // The longest answer read; a longer one is cut there.
  static constexpr std::size_t kMaxAnswer = 64 * 1024;

  CurlHttpProbe();
  // Blocks for up to the timeout, or until stop(); callable from any thread.
  std::expected<std::string, std::string> get(const std::string& url, const Proxy& proxy,
                                              std::chrono::seconds timeout) override;

  // At exit: every request running or to come ends within about a second
  // with "the request was stopped", so none holds up the end of the process.
  void stop() { stopped_ = true; }

 private:
  std::atomic<bool> stopped_ = false;
};

}  // namespace vardeko_lib::system
