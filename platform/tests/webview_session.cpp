// Per-profile web contexts under Xvfb: their folders, sharing while alive,
// and a page loaded through an HTTP proxy that asks for credentials.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/webview_configuration.h"
#include "session_support.h"

namespace vardeko_platform {
namespace {

namespace fs = std::filesystem;
using testing::run_until;

constexpr ProfileBytes kA = {0xa0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr ProfileBytes kB = {0xb0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

class WebContexts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "no display: run through tests/session/run.sh";
    std::string pattern = (fs::temp_directory_path() / "vardeko-webview-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }
  fs::path folder_;
};

std::string string_property(gpointer object, const char* name) {
  gchar* value = nullptr;
  g_object_get(object, name, &value, nullptr);
  std::string text = value ? value : "";
  g_free(value);
  return text;
}

TEST_F(WebContexts, OneStorePerProfileFolderWhileAlive) {
  auto a = webview_configuration(folder_, kA, std::nullopt);
  ASSERT_TRUE(a) << a.error();
  ProfilePaths paths = profile_paths(folder_, kA);
  EXPECT_TRUE(fs::is_directory(paths.root));
  EXPECT_EQ(string_property(a->data_manager.get(), "base-data-directory"), paths.data.string());
  EXPECT_EQ(string_property(a->data_manager.get(), "base-cache-directory"), paths.cache.string());
  EXPECT_EQ(webkit_web_context_get_website_data_manager(a->context.get()), a->data_manager.get());
  EXPECT_FALSE(a->http_proxy_credentials);

  // The same profile with a proxy now: the same store, which takes the proxy.
  auto again = webview_configuration(
      folder_, kA, ProxySpec{"127.0.0.1", "u", "p", 3128, ProxyKind::HttpConnect});
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->context.get(), a->context.get());
  EXPECT_EQ(again->http_proxy_credentials, (ProxyCredentials{"u", "p"}));

  auto b = webview_configuration(folder_, kB, std::nullopt);
  ASSERT_TRUE(b) << b.error();
  EXPECT_NE(b->context.get(), a->context.get());
  EXPECT_EQ(list_profiles(folder_), (std::vector<ProfileBytes>{kA, kB}));

  auto busy = remove_profile(folder_, kA);
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error(), "data store in use");

  a = std::unexpected("dropped");
  again = std::unexpected("dropped");
  EXPECT_TRUE(remove_profile(folder_, kA));
  EXPECT_FALSE(fs::exists(paths.root));
  EXPECT_EQ(list_profiles(folder_), (std::vector<ProfileBytes>{kB}));
}

// A plain-HTTP proxy on loopback that wants Basic credentials "lan:p@ss:w0rd"
// and answers every page it is asked for with a small titled document.
class FakeProxy {
 public:
  FakeProxy() {
    service_ = g_threaded_socket_service_new(4);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    GSocketAddress* bound = nullptr;
    g_socket_listener_add_address(G_SOCKET_LISTENER(service_), address, G_SOCKET_TYPE_STREAM,
                                  G_SOCKET_PROTOCOL_TCP, nullptr, &bound, nullptr);
    port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
    g_object_unref(address);
    g_object_unref(loopback);
    g_signal_connect(service_, "run", G_CALLBACK(serve), this);
    g_socket_service_start(G_SOCKET_SERVICE(service_));
  }
  ~FakeProxy() {
    g_socket_service_stop(G_SOCKET_SERVICE(service_));
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    g_object_unref(service_);
  }

  std::uint16_t port() const { return port_; }
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  static gboolean serve(GThreadedSocketService*, GSocketConnection* connection, GObject*,
                        gpointer data) {
    auto* self = static_cast<FakeProxy*>(data);
    GDataInputStream* in =
        g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(connection)));
    std::string request_line, authorization;
    for (bool first = true;; first = false) {
      gchar* line = g_data_input_stream_read_line(in, nullptr, nullptr, nullptr);
      if (line == nullptr) break;
      std::string text = line;
      g_free(line);
      if (!text.empty() && text.back() == '\r') text.pop_back();
      if (text.empty()) break;
      if (first) request_line = text;
      if (g_ascii_strncasecmp(text.c_str(), "Proxy-Authorization:", 20) == 0) {
        authorization = g_strstrip(text.substr(20).data());
      }
    }
    g_object_unref(in);
    if (request_line.empty()) return TRUE;
    // base64("lan:p@ss:w0rd")
    bool authorized = authorization == "Basic bGFuOnBAc3M6dzByZA==";
    {
      std::lock_guard lock(self->mutex_);
      self->requests_.push_back(request_line + (authorized ? " [authorized]" : ""));
    }
    std::string body = "<html><head><title>qua proxy</title></head><body>ok</body></html>";
    std::string answer =
        authorized ? "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nSet-Cookie: phien=1; Max-Age=3600\r\n"
                     "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body
                   : std::string("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                 "Proxy-Authenticate: Basic realm=\"proxy\"\r\n"
                                 "Content-Length: 0\r\nConnection: close\r\n\r\n");
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    g_output_stream_write_all(out, answer.data(), answer.size(), nullptr, nullptr, nullptr);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return TRUE;
  }

  GSocketService* service_ = nullptr;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

struct LoadedView {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool finished = false;

  explicit LoadedView(const WebviewConfiguration& config) {
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", config.context.get(), nullptr));
    answer_proxy_authentication(view, config.http_proxy_credentials);
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer d) {
                       if (event == WEBKIT_LOAD_FINISHED) static_cast<LoadedView*>(d)->finished = true;
                     }),
                     this);
  }
  ~LoadedView() { gtk_widget_destroy(window); }
  std::string title() const {
    const gchar* t = webkit_web_view_get_title(view);
    return t ? t : "";
  }
};

TEST_F(WebContexts, HttpProxyCredentialsAnswerTheProxysChallenge) {
  FakeProxy proxy;
  auto config = webview_configuration(
      folder_, kA, ProxySpec{"127.0.0.1", "lan", "p@ss:w0rd", proxy.port(), ProxyKind::HttpConnect});
  ASSERT_TRUE(config) << config.error();
  {
    LoadedView page(*config);
    webkit_web_view_load_uri(page.view, "http://vardeko.test/");
    // The title may be told after the load has finished.
    EXPECT_TRUE(run_until([&] { return page.title() == "qua proxy"; }))
        << "title \"" << page.title() << "\", proxy saw " << ::testing::PrintToString(proxy.requests());
  }
  auto requests = proxy.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front(), "GET http://vardeko.test/ HTTP/1.1");
  EXPECT_EQ(requests.back(), "GET http://vardeko.test/ HTTP/1.1 [authorized]");
  // The page's cookie went to the profile's own jar.
  EXPECT_TRUE(fs::exists(profile_paths(folder_, kA).cookies));

  // Credentials the proxy refuses are not sent over and over.
  auto wrong = webview_configuration(
      folder_, kB, ProxySpec{"127.0.0.1", "lan", "sai", proxy.port(), ProxyKind::HttpConnect});
  ASSERT_TRUE(wrong) << wrong.error();
  std::size_t before = proxy.requests().size();
  {
    LoadedView page(*wrong);
    webkit_web_view_load_uri(page.view, "http://vardeko.test/");
    ASSERT_TRUE(run_until([&] { return page.finished; }));
    EXPECT_NE(page.title(), "qua proxy");
  }
  EXPECT_LE(proxy.requests().size() - before, 3u);

  // Once its views and configuration are gone, a profile that has loaded
  // pages can be removed.
  config = std::unexpected("dropped");
  EXPECT_TRUE(run_until([&] { return remove_profile(folder_, kA).has_value(); }));
  EXPECT_FALSE(fs::exists(profile_paths(folder_, kA).root));
}

}  // namespace
}  // namespace vardeko_platform
