/*
 * Runs one HTTP GET through a given proxy with libcurl and returns the body or an error text. get
 * turns the Proxy into a URI through the platform's proxy_config and configures a fresh easy
 * handle. The handle's write callback fills an Answer capped at kMaxAnswer, and its progress
 * callback polls the shared stopped_ flag. The constructor initialises libcurl globally once per
 * process, so a probe must exist before any get runs. The result is chosen from the libcurl code,
 * the cut flag, the error buffer and the proxy's and server's status codes, in that order.
 */
#include "app/host/system/http_probe.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/proxy.h"

namespace vardeko_lib::system {

namespace {

// Holds the body of one request; cut records that collect dropped bytes past the limit, which lets
// get tell the cap apart from a real write error.
struct Answer {
  std::string body;
  bool cut = false;
};

// libcurl write callback that appends only up to the remaining room. Example: with 65,000 bytes
// held and a 1,000-byte chunk, room is 65,536 − 65,000 = 536, so 536 bytes are kept, cut is set
// and 0 is returned. Returning fewer bytes than given makes libcurl end with CURLE_WRITE_ERROR.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* answer = static_cast<Answer*>(user);
  std::size_t bytes = size * count;
  std::size_t room = CurlHttpProbe::kMaxAnswer - answer->body.size();
  if (bytes > room) {
    answer->body.append(data, room);
    answer->cut = true;
    return 0;  // stops the transfer
  }
  answer->body.append(data, bytes);
  return bytes;
}

constexpr const char* kStopped = "the request was stopped";

// libcurl asks at least once a second, also while it waits for the network.
int on_progress(void* stopped, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A non-zero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which get reports as
  // kStopped.
  return static_cast<std::atomic<bool>*>(stopped)->load() ? 1 : 0;
}

}  // namespace

CurlHttpProbe::CurlHttpProbe() {
  // Not thread-safe itself: done once, before any probe runs.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::expected<std::string, std::string> CurlHttpProbe::get(const std::string& url,
                                                           const Proxy& proxy,
                                                           std::chrono::seconds timeout) {
  auto config = vardeko_platform::proxy_config(vardeko_platform::ProxySpec{
      .host = proxy.host,
      .username = proxy.username,
      .password = proxy.password,
      .port = proxy.port,
      .kind = proxy.socks5 ? vardeko_platform::ProxyKind::Socks5
                           : vardeko_platform::ProxyKind::HttpConnect,
  });
  // A proxy that the platform cannot turn into an endpoint fails here with the platform's own
  // text, before any handle exists.
  if (!config) return std::unexpected(config.error());
  std::string proxy_uri = config->uri;
  // The proxy, not this machine, resolves the names.
  if (proxy.socks5) proxy_uri.replace(0, std::string_view("socks5").size(), "socks5h");

  // The handle is freed by curl_easy_cleanup on every return path below.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return std::unexpected("could not create the HTTP client");
  CURL* h = curl.get();
  Answer answer;
  // libcurl writes a NUL-terminated message here on failure; zero-initialising it means an empty
  // first byte shows that nothing was written.
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  // Only HTTP and HTTPS are allowed, both for the first URL and for each of up to 10 redirects.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_PROXY, proxy_uri.c_str());
  // The account's proxy is the only way out, whatever NO_PROXY says.
  curl_easy_setopt(h, CURLOPT_NOPROXY, "");
  // Even plain http URLs go through CONNECT, so an HTTP proxy sees only the host and port, as the
  // tests' "CONNECT echo.test:80" shows.
  curl_easy_setopt(h, CURLOPT_HTTPPROXYTUNNEL, 1L);
  if (config->http_credentials) {
    curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, config->http_credentials->username.c_str());
    curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, config->http_credentials->password.c_str());
  }
  // Example: a 15 s timeout becomes 15,000 ms, which bounds the whole transfer, redirects
  // included.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()) * 1000L);
  // libcurl then uses no signals, which matters because get may run on any thread.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // An error page is no address.
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  // The progress callback below is only called while NOPROGRESS is off.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &stopped_);

  // A probe that is already stopped returns before any connection is made.
  if (stopped_) return std::unexpected(kStopped);
  CURLcode code = curl_easy_perform(h);
  if (code == CURLE_ABORTED_BY_CALLBACK) return std::unexpected(kStopped);
  // A write error with cut set comes from the cap in collect, not from a failure, so the first
  // kMaxAnswer bytes are returned as success.
  if (code == CURLE_WRITE_ERROR && answer.cut) return std::move(answer.body);
  if (code == CURLE_OK) return std::move(answer.body);
  if (error[0] != '\0') return std::unexpected(std::string(error));
  // Some refusals leave the error buffer empty; the status then says more
  // than the code's general text, in libcurl's own wording.
  long status = 0;
  // Example: a proxy that answers CONNECT with 407 leaves 407 here, which becomes "CONNECT tunnel
  // failed, response 407".
  if (curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &status) == CURLE_OK && status >= 300)
    return std::unexpected("CONNECT tunnel failed, response " + std::to_string(status));
  if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status >= 400)
    return std::unexpected("The requested URL returned error: " + std::to_string(status));
  return std::unexpected(std::string(curl_easy_strerror(code)));
}

}  // namespace vardeko_lib::system
