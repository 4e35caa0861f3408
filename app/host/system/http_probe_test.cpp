/*
 * Tests CurlHttpProbe against in-process loopback servers and, when it is installed, a spawned
 * tinyproxy. LoopbackProxy listens on a kernel-chosen loopback port and serves one connection at a
 * time on its own thread. Following its Script, it acts as an HTTP CONNECT proxy, a SOCKS5 proxy
 * or a plain server. It records what it hears under a mutex for the test thread to read. Each test
 * builds its server before calling the probe, then checks both the probe's result and what the
 * server heard.
 */
#include "app/host/system/http_probe.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace vardeko_lib::system {
namespace {

using namespace std::chrono_literals;

// A proxy on 127.0.0.1 that also plays the echo service: it takes the
// tunnel's request (HTTP CONNECT or SOCKS5), notes what the client said, and
// answers the GET that comes through the tunnel itself. Nothing leaves the
// machine, and no name is ever resolved.
class LoopbackProxy {
 public:
  // Direct: no tunnel, a plain HTTP server (the echo service behind a real proxy).
  enum class Kind { Http, Socks5, Direct };
  // Read only by the serving thread after construction; a test cannot change it once the server
  // runs.
  struct Script {
    Kind kind = Kind::Http;
    std::string tunnel_refusal;  // HTTP: a status line in place of 200
    std::string status = "200 OK";
    std::string body = "203.0.113.7\n";
    bool silent = false;  // accepts, then says nothing
  };

  // Binding to port 0 lets the kernel pick a free port, which getsockname reads back. The thread
  // starts last, so serve always sees a listening socket.
  explicit LoopbackProxy(Script script) : script_(std::move(script)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 4);
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackProxy() {
    // serve polls stop_ every 50 ms, and a silent connection every 10 ms, so join returns shortly
    // after this.
    stop_ = true;
    thread_.join();
    close(listener_);
  }

  std::uint16_t port() const { return port_; }
  // What the client sent: the tunnel's request and the GET's first line.
  std::vector<std::string> heard() const {
    // Returns a copy, so the test never reads heard_ while the serving thread appends to it.
    std::lock_guard lock(mutex_);
    return heard_;
  }

 private:
  void note(std::string text) {
    std::lock_guard lock(mutex_);
    heard_.push_back(std::move(text));
  }

  // Up to `n` bytes, or fewer when the client stops or is too slow.
  static std::string take(int fd, std::size_t n) {
    std::string out;
    while (out.size() < n) {
      pollfd p{fd, POLLIN, 0};
      // Five seconds without data ends the read, so a client that sends less than expected cannot
      // hang the serving thread indefinitely.
      if (poll(&p, 1, 5000) <= 0) break;
      char buffer[4096];
      // Asks for no more than is still needed, so the bytes of the next message stay in the
      // socket.
      ssize_t got = recv(fd, buffer, std::min(n - out.size(), sizeof buffer), 0);
      if (got <= 0) break;
      out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
  }
  // Reads one byte at a time up to the blank line that ends an HTTP head, so none of the tunnelled
  // request is consumed. It stops early on timeout or close.
  static std::string take_head(int fd) {
    std::string head;
    while (!head.ends_with("\r\n\r\n")) {
      std::string c = take(fd, 1);
      if (c.empty()) break;
      head += c;
    }
    return head;
  }
  static void say(int fd, std::string_view text) {
    // MSG_NOSIGNAL keeps a client that has hung up from raising SIGPIPE in the test process.
    send(fd, text.data(), text.size(), MSG_NOSIGNAL);
  }

  void serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      // The short poll lets the loop notice stop_ without waiting for a connection.
      if (poll(&p, 1, 50) <= 0) continue;
      int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      // A silent script holds the accepted connection open without a word until destruction; the
      // timeout and stop tests depend on this.
      if (script_.silent) {
        while (!stop_) std::this_thread::sleep_for(10ms);
      } else if (tunnel(fd)) {
        // After the tunnel, the GET arrives on the same socket; only its request line is noted.
        std::string head = take_head(fd);
        note(head.substr(0, head.find("\r\n")));
        // Content-Length and Connection: close let the client finish reading without waiting for
        // more.
        say(fd, "HTTP/1.1 " + script_.status +
                    "\r\nContent-Length: " + std::to_string(script_.body.size()) +
                    "\r\nConnection: close\r\n\r\n" + script_.body);
      }
      close(fd);
    }
  }

  // Returns whether the client may go on to send its GET over this connection, noting the tunnel
  // request on the way.
  bool tunnel(int fd) {
    if (script_.kind == Kind::Direct) return true;
    if (script_.kind == Kind::Http) {
      std::string head = take_head(fd);
      std::string line = head.substr(0, head.find("\r\n"));
      // If the Proxy-Authorization header is present, it is noted after the request line,
      // separated by " | ".
      auto auth = head.find("Proxy-Authorization: ");
      if (auth != std::string::npos)
        line += " | " + head.substr(auth, head.find("\r\n", auth) - auth);
      note(line);
      // A refusal answers with the scripted status and an empty body and drops the connection, so
      // the probe never reaches the GET.
      if (!script_.tunnel_refusal.empty()) {
        say(fd, "HTTP/1.1 " + script_.tunnel_refusal + "\r\nContent-Length: 0\r\n\r\n");
        return false;
      }
      say(fd, "HTTP/1.1 200 Connection established\r\n\r\n");
      return true;
    }
    // SOCKS5 greeting: a version byte and a method count, then that many method bytes.
    std::string greeting = take(fd, 2);
    std::string methods = take(fd, static_cast<unsigned char>(greeting.at(1)));
    // Password authentication is chosen whenever the client offers it; otherwise no authentication
    // is used.
    bool password = methods.find('\x02') != std::string::npos;
    say(fd, password ? std::string("\x05\x02", 2) : std::string("\x05\x00", 2));
    std::string said = "SOCKS5";
    if (password) {
      // The password sub-negotiation is a version byte and a one-byte user length, the user, a
      // one-byte password length, then the password.
      std::string version = take(fd, 2);
      std::string user = take(fd, static_cast<unsigned char>(version.at(1)));
      std::string size = take(fd, 1);
      std::string pass = take(fd, static_cast<unsigned char>(size.at(0)));
      said += " user=" + user + " password=" + pass;
      say(fd, std::string("\x01\x00", 2));
    }
    // The fourth byte of the connect request is the address type. Only the domain-name type is
    // decoded, which is what a socks5h client sends.
    std::string request = take(fd, 4);
    if (request.size() == 4 && request[3] == '\x03') {
      std::string size = take(fd, 1);
      std::string name = take(fd, static_cast<unsigned char>(size.at(0)));
      // The port comes big-endian. Example: bytes 0 and 80 give 0 × 256 + 80 = 80.
      std::string port = take(fd, 2);
      said += " connect " + name + ":" +
              std::to_string(static_cast<unsigned char>(port[0]) * 256 +
                             static_cast<unsigned char>(port[1]));
    } else {
      said += " connect by address";
    }
    note(said);
    // A success reply carrying a zero address, after which the GET flows through the same socket.
    say(fd, std::string("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
    return true;
  }

  Script script_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  // Atomic because the destructor sets it on the test thread while serve reads it on its own
  // thread.
  std::atomic<bool> stop_ = false;
  std::thread thread_;
  // Mutable so that the const heard() can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> heard_;
};

using Kind = LoopbackProxy::Kind;
// A host under the reserved .test domain, so a request that succeeds can only have had the proxy
// handle the name.
constexpr const char* kEcho = "http://echo.test/ip";

// Points the probe's Proxy at the loopback server; user and password stay empty optionals unless
// given.
desktop::HttpProbe::Proxy via(const LoopbackProxy& proxy, bool socks5,
                              std::optional<std::string> user = std::nullopt,
                              std::optional<std::string> password = std::nullopt) {
  return {.socks5 = socks5,
          .host = "127.0.0.1",
          .port = proxy.port(),
          .username = user,
          .password = password};
}

// The CONNECT line shows port 80 taken from the http URL together with Basic credentials; the
// second line is the GET as it arrived through the tunnel.
TEST(CurlHttpProbe, TunnelsThroughAnHttpProxyWithItsCredentials) {
  LoopbackProxy proxy({});
  CurlHttpProbe probe;
  EXPECT_EQ(probe.get(kEcho, via(proxy, false, "lan", "s3cret"), 15s), "203.0.113.7\n");
  // "lan:s3cret" in Base64.
  EXPECT_EQ(proxy.heard(),
            (std::vector<std::string>{
                "CONNECT echo.test:80 HTTP/1.1 | Proxy-Authorization: Basic bGFuOnMzY3JldA==",
                "GET /ip HTTP/1.1"}));
}

// With socks5, the name reaches the proxy as a domain name rather than an address, and a non-ASCII
// password arrives unchanged.
TEST(CurlHttpProbe, LetsASocks5ProxyResolveTheName) {
  LoopbackProxy proxy({.kind = Kind::Socks5});
  CurlHttpProbe probe;
  EXPECT_EQ(probe.get(kEcho, via(proxy, true, "lan", "mật khẩu"), 15s), "203.0.113.7\n");
  EXPECT_EQ(proxy.heard(),
            (std::vector<std::string>{"SOCKS5 user=lan password=mật khẩu connect echo.test:80",
                                      "GET /ip HTTP/1.1"}));

  // A user name without a password goes with the empty one.
  LoopbackProxy bare({.kind = Kind::Socks5});
  EXPECT_TRUE(probe.get(kEcho, via(bare, true, "lan"), 15s));
  EXPECT_EQ(bare.heard().at(0), "SOCKS5 user=lan password= connect echo.test:80");
}

TEST(CurlHttpProbe, ReportsTheClientsErrorText) {
  CurlHttpProbe probe;
  // Each case builds a fresh server, while the same probe is reused across all of them.
  auto fails_with = [&](LoopbackProxy::Script script, std::string_view text,
                        std::chrono::seconds timeout = 15s) {
    LoopbackProxy proxy(script);
    auto got = probe.get(kEcho, via(proxy, script.kind == Kind::Socks5), timeout);
    // On an unexpected success, the streamed value shows what came back.
    ASSERT_FALSE(got) << *got;
    EXPECT_NE(got.error().find(text), std::string::npos) << got.error();
  };
  // The cases are a refused CONNECT, an error status behind the tunnel, and a server that never
  // answers within 1 s. "imed out" matches "timed out" whatever the case of its first letter.
  fails_with({.tunnel_refusal = "407 Proxy Authentication Required"}, "407");
  fails_with({.status = "404 Not Found", .body = "Not Found"}, "404");
  fails_with({.silent = true}, "imed out", 1s);

  // A port that nobody listens on.
  int unused = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(unused, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(unused, reinterpret_cast<sockaddr*>(&address), &size);
  auto refused = probe.get(kEcho, {.host = "127.0.0.1", .port = ntohs(address.sin_port)}, 15s);
  close(unused);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("connect"), std::string::npos) << refused.error();

  // The platform rejects this host as a proxy endpoint, and get passes that exact text through
  // before libcurl is involved.
  auto bad_host = probe.get(kEcho, {.host = "proxy/../x", .port = 8080}, 15s);
  EXPECT_EQ(bad_host, std::unexpected(std::string("could not create proxy endpoint")));
}

TEST(CurlHttpProbe, StopEndsARunningRequestAndRefusesNewOnes) {
  LoopbackProxy proxy({.silent = true});
  CurlHttpProbe probe;
  std::expected<std::string, std::string> got;
  std::thread request([&] { got = probe.get(kEcho, via(proxy, false), 15s); });
  // The pause lets the request reach the silent proxy before stop is called.
  std::this_thread::sleep_for(200ms);
  auto stopped_at = std::chrono::steady_clock::now();
  probe.stop();
  request.join();
  // libcurl calls the progress callback about once a second, so the stop shows well within 5 s.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 5s) << "not the 15 s timeout";
  EXPECT_EQ(got, std::unexpected(std::string("the request was stopped")));
  // After stop, a new get returns at once without connecting.
  EXPECT_EQ(probe.get(kEcho, via(proxy, false), 15s),
            std::unexpected(std::string("the request was stopped")));
}

TEST(CurlHttpProbe, CutsALongAnswer) {
  // The body is twice the cap; the answer must hold exactly kMaxAnswer bytes and still count as
  // success.
  LoopbackProxy proxy({.body = std::string(CurlHttpProbe::kMaxAnswer * 2, 'x')});
  CurlHttpProbe probe;
  auto got = probe.get(kEcho, via(proxy, false), 15s);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->size(), CurlHttpProbe::kMaxAnswer);
}

// tinyproxy on loopback, asking for a user name and password.
class Tinyproxy {
 public:
  // Makes a private temporary folder for the config, picks a free port and spawns tinyproxy with
  // -d. Any failure leaves pid_ at 0, which listening reports as not running.
  Tinyproxy() {
    char pattern[] = "/tmp/vardeko-tinyproxy-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    folder_ = pattern;
    port_ = free_port();
    // The config admits only loopback clients and asks for the same user name and password that
    // the test sends.
    std::ofstream(folder_ / "tinyproxy.conf")
        << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 10\n"
        << "Allow 127.0.0.1\nBasicAuth lan s3cret\n"
        << "LogLevel Critical\nMaxClients 5\n";
    std::string conf = (folder_ / "tinyproxy.conf").string();
    const char* argv[] = {"tinyproxy", "-d", "-c", conf.c_str(), nullptr};
    if (posix_spawnp(&pid_, "tinyproxy", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = 0;
  }
  // SIGTERM then waitpid, so the process is gone before its folder is removed.
  ~Tinyproxy() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  // Whether it runs and listens, waiting for it up to 5 s.
  bool listening() const {
    // Up to 100 tries 50 ms apart, about 5 s in total; a pid_ of 0 returns false at once.
    for (int i = 0; pid_ > 0 && i < 100; ++i) {
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(port_);
      bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      close(fd);
      if (up) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  std::uint16_t port() const { return port_; }

 private:
  // Binds to port 0 so the kernel chooses an unused port, then releases it for tinyproxy to bind.
  static std::uint16_t free_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
  }

  std::filesystem::path folder_;
  std::uint16_t port_ = 0;
  pid_t pid_ = 0;
};

// A real proxy connects onward to the Direct server, which therefore sees only the plain GET. A
// wrong password makes the proxy refuse the CONNECT.
TEST(CurlHttpProbe, TunnelsThroughTinyproxy) {
  Tinyproxy tinyproxy;
  if (!tinyproxy.listening())
    GTEST_SKIP() << "tinyproxy is not installed (scripts/setup installs it)";
  LoopbackProxy echo({.kind = Kind::Direct, .body = "198.51.100.4\r\n"});
  std::string url = "http://127.0.0.1:" + std::to_string(echo.port()) + "/";
  desktop::HttpProbe::Proxy proxy{
      .host = "127.0.0.1", .port = tinyproxy.port(), .username = "lan", .password = "s3cret"};
  CurlHttpProbe probe;
  EXPECT_EQ(probe.get(url, proxy, 15s), "198.51.100.4\r\n");
  EXPECT_EQ(echo.heard(), (std::vector<std::string>{"GET / HTTP/1.1"}));

  proxy.password = "wrong";
  auto refused = probe.get(url, proxy, 15s);
  ASSERT_FALSE(refused);
  // find returning 0 requires the message to begin with this text.
  EXPECT_EQ(refused.error().find("CONNECT tunnel failed"), 0u) << refused.error();
}

}  // namespace
}  // namespace vardeko_lib::system
