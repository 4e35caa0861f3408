// Service web views on a real display (Xvfb): a local HTTP server stands in for
// a messaging service, and the host's service web views load it in their own
// data stores, report title and loads, send the page's notifications and
// heartbeat through the shell's IPC transport, open popups and links, save downloads,
// and reach the page through HTTP and SOCKS5 proxies.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/host/actor/actor.h"
#include "app/host/context/app_context.h"
#include "app/host/desktop/thread_runtime.h"
#include "app/host/fakes/fake_desktop.h"
#include "app/host/fakes/log_capture.h"
#include "app/host/fakes/memory_store.h"
#include "app/host/ipc/ipc.h"
#include "app/host/shell/ipc_script.h"
#include "app/host/shell/ipc_transport.h"
#include "app/host/shell/menu_gtk.h"
#include "app/host/webview/gtk_view_shell.h"
#include "app/host/webview/service_webviews.h"
#include "app/host/webview/uncovered_repaint.h"
#include "core/kernel/json.h"
#include "core/recipes/recipe.h"
#include "platform/profile_store.h"
#include "platform/log.h"
#include "platform/secrets.h"
#include "platform/web_process_memory.h"
#include "platform/tests/session_support.h"

// Last: Xlib's macros (None, Status, True…) would reach the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace vardeko_lib::webview {
namespace {

namespace fs = std::filesystem;
using vardeko_core::app::Command;
using vardeko_core::kernel::Json;
using vardeko_core::kernel::ProfileId;
using vardeko_platform::testing::run_for;
using vardeko_platform::testing::run_until;

// ---- The stand-in service --------------------------------------------------

struct Request {
  std::string path;
  std::string query;
  std::string cookie;
  std::string authorization;
};

// What every page of the hostile tests tries: the IPC object, the message
// handler directly and a page notification, each under the caller's name; the
// title then says what was there to try.
constexpr std::string_view kAttempts = R"JS(
function try_all(who) {
  var seen = [];
  var message = function (how) {
    return { message: { type: 'notify', title: who + ':' + how, body: '' } };
  };
  try {
    window.__vardeko.invoke('page_message', message('invoke')).then(null, function () {});
    seen.push('invoke');
  } catch (e) {}
  try {
    window.webkit.messageHandlers.vardeko.postMessage(
        JSON.stringify({ cmd: 'page_message', args: message('handler') }));
    seen.push('handler');
  } catch (e) {}
  try {
    new Notification(who + ':note');
    seen.push('note');
  } catch (e) {}
  document.title = 'tried ' + who + ' ' + seen.join(',');
}
)JS";

// A short WAV file: 8 kHz, 16-bit mono.
std::string beep_wav() {
  const std::uint32_t samples = 1600;
  std::string wav;
  auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  wav += "RIFF";
  put(36 + samples * 2, 4);
  wav += "WAVEfmt ";
  put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(16000, 4), put(2, 2), put(16, 2);
  wav += "data";
  put(samples * 2, 4);
  for (std::uint32_t i = 0; i < samples; ++i) put(static_cast<std::uint16_t>((i / 10) % 2 ? 800 : -800), 2);
  return wav;
}

class Service {
 public:
  Service() {
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server_, nullptr, &Service::handle, this, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return;
    }
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    g_signal_connect(server_, "request-aborted", G_CALLBACK(&Service::aborted), this);
  }
  ~Service() {
    for (SoupServerMessage* msg : held_) g_object_unref(msg);
    g_object_unref(server_);
  }

  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  // The same server under another name: another origin, and no grant's host.
  std::string foreign_url(std::string_view path) const {
    return "http://localhost:" + std::to_string(port_) + std::string(path);
  }
  std::vector<Request> requests;
  // Told of each request's path as it comes in, also while a dialog of the
  // engine's runs its own loop.
  std::function<void(const std::string&)> heard;

  // Answers the requests for /slow and /login-late that are still waiting, as
  // a server that sends its first byte only now.
  void answer_held() {
    for (SoupServerMessage* msg : std::exchange(held_, {})) {
      if (std::string_view(g_uri_get_path(soup_server_message_get_uri(msg))) == "/login-late") {
        ask_login(msg);
      } else {
        const std::string body = "<!doctype html><title>page /slow</title>";
        soup_server_message_set_status(msg, 200, nullptr);
        soup_server_message_set_response(msg, "text/html; charset=utf-8", SOUP_MEMORY_COPY,
                                         body.data(), body.size());
      }
      soup_server_message_unpause(msg);
      g_object_unref(msg);
    }
  }

 private:
  // A client that went away is no longer answered.
  static void aborted(SoupServer*, SoupServerMessage* msg, gpointer self) {
    auto& held = static_cast<Service*>(self)->held_;
    if (auto it = std::find(held.begin(), held.end(), msg); it != held.end()) {
      held.erase(it);
      g_object_unref(msg);
    }
  }

  // Asks for a login, as a chat's API does when its session has expired.
  static void ask_login(SoupServerMessage* msg) {
    soup_message_headers_append(soup_server_message_get_response_headers(msg), "WWW-Authenticate",
                                "Basic realm=\"chat\"");
    soup_server_message_set_status(msg, 401, nullptr);
    soup_server_message_set_response(msg, "text/plain", SOUP_MEMORY_STATIC, "", 0);
  }

  static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                     gpointer self) {
    auto* service = static_cast<Service*>(self);
    SoupMessageHeaders* in = soup_server_message_get_request_headers(msg);
    const char* cookie = soup_message_headers_get_one(in, "Cookie");
    const char* authorization = soup_message_headers_get_one(in, "Authorization");
    GUri* uri = soup_server_message_get_uri(msg);
    const char* query = g_uri_get_query(uri);
    service->requests.push_back({path, query ? query : "", cookie ? cookie : "",
                                 authorization ? authorization : ""});
    if (service->heard) service->heard(path);

    SoupMessageHeaders* out = soup_server_message_get_response_headers(msg);
    std::string body;
    std::string type = "text/html; charset=utf-8";
    const std::string p = path;
    if (p == "/chat") {
      body =
          "<!doctype html><html><head><title>(3) Chat</title></head><body>"
          "<iframe src='/frame'></iframe><script>"
          "window.addEventListener('load', function () {"
          "  new Notification('Lan', { body: 'xin ch\\u00e0o', tag: 'own' });"
          "});</script></body></html>";
    } else if (p == "/frame") {
      body = "<!doctype html><title>frame</title><script>new Notification('Khung');</script>";
    } else if (p == "/cookie/set") {
      soup_message_headers_append(out, "Set-Cookie",
                                  ("who=" + std::string(query ? query : "") +
                                   "; Max-Age=86400; Path=/")
                                      .c_str());
      body = "<!doctype html><title>set</title>";
    } else if (p == "/cookie/show") {
      body = "<!doctype html><title>cookie:" + std::string(cookie ? cookie : "none") + "</title>";
    } else if (p == "/file") {
      soup_message_headers_append(out, "Content-Disposition", "attachment; filename=\"note.txt\"");
      type = "application/octet-stream";
      body = "xin chao";
    } else if (p == "/many") {
      // One name for all, and each its own text: a lost or shared file shows.
      soup_message_headers_append(out, "Content-Disposition", "attachment; filename=\"many.txt\"");
      type = "application/octet-stream";
      body = std::string("copy ") + (query ? query : "");
    } else if (p == "/endless") {
      // A download that never ends: one chunk, then nothing more.
      soup_message_headers_append(out, "Content-Disposition", "attachment; filename=\"endless.bin\"");
      soup_message_headers_set_encoding(out, SOUP_ENCODING_CHUNKED);
      soup_message_headers_set_content_type(out, "application/octet-stream", nullptr);
      soup_server_message_set_status(msg, 200, nullptr);
      const std::string chunk(64 * 1024, 'x');
      soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_COPY,
                               chunk.data(), chunk.size());
      return;
    } else if (p == "/many-frames") {
      // ?n frames that each download /many at once.
      body = "<!doctype html><title>many</title>";
      for (int i = 0, n = std::stoi(query ? query : "1"); i < n; ++i) {
        body += "<iframe src='/many?" + std::to_string(i) + "'></iframe>";
      }
    } else if (p == "/long") {
      // A name of ?n bytes, "L…L.txt".
      const std::size_t n = std::stoul(query ? query : "10");
      soup_message_headers_append(
          out, "Content-Disposition",
          ("attachment; filename=\"" + std::string(n - 4, 'L') + ".txt\"").c_str());
      type = "application/octet-stream";
      body = "dai";
    } else if (p == "/svc") {
      // A service page with a foreign frame in it, which opens a popup on its
      // own origin, one that ends on a foreign origin, and one without opener.
      body = "<!doctype html><title>svc</title><script>" + std::string(kAttempts) +
             "try_all('page');"
             "var opens = [['/popup?same'], ['/to-foreign'],"
             "             ['/popup?noopener', '_blank', 'noopener']];"
             "function open_next() { window.open.apply(window, opens.shift()); }"
             "</script><iframe src='" +
             service->foreign_url("/hostile?frame") + "'></iframe>";
    } else if (p == "/popup" || p == "/hostile") {
      body = "<!doctype html><title>hostile</title><script>" + std::string(kAttempts) +
             "try_all(location.search.slice(1));</script>";
    } else if (p == "/identity") {
      // The page's own top frame, a sandboxed frame with the page's own
      // content, and a foreign frame that tries to speak through functions
      // kept from frames it made. What the foreign frame saw comes back as the
      // page's title.
      body = "<!doctype html><title>identity</title><body><script>"
             "window.addEventListener('message', function (e) {"
             "  if (typeof e.data === 'string') document.title = e.data; });"
             "window.__vardeko.invoke('page_message',"
             "  { message: { type: 'notify', title: 'top:invoke' } }).then(null, function () {});"
             "new Notification('top:note');"
             "</script><iframe sandbox='allow-scripts' src='/own?sandboxed'></iframe>"
             "<iframe src='" + service->foreign_url("/keeper") + "'></iframe></body>";
    } else if (p == "/own") {
      body = "<!doctype html><title>own</title><script>"
             "var who = location.search.slice(1);"
             "window.__vardeko.invoke('page_message',"
             "  { message: { type: 'notify', title: who + ':invoke' } }).then(null, function () {});"
             "new Notification(who + ':note');</script>";
    } else if (p == "/keeper") {
      body = "<!doctype html><title>keeper</title><body><script>"
             "function load(frame, address) {"
             "  return new Promise(function (done) { frame.onload = done; frame.src = address; });"
             "}"
             "function attempt(invoke, title) {"
             "  return invoke('page_message', { message: { type: 'notify', title: title } })"
             "    .then(function () { return 'taken'; }, function (e) { return 'refused ' + e; });"
             "}"
             "async function run() {"
             "  var child = document.body.appendChild(document.createElement('iframe'));"
             "  await load(child, '/blank');"
             "  var kept = child.contentWindow.__vardeko.invoke;"
             "  await load(child, '" + service->url("/blank") + "');"
             "  var navigated = await attempt(kept, 'kept:navigated');"
             "  var gone = document.body.appendChild(document.createElement('iframe'));"
             "  await load(gone, '/blank');"
             "  var keptGone = gone.contentWindow.__vardeko.invoke;"
             "  gone.remove();"
             "  var removed = await attempt(keptGone, 'kept:removed');"
             "  var own = await attempt(window.__vardeko.invoke, 'keeper:invoke');"
             "  window.top.postMessage('kept ' + [navigated, removed, own].join(', '), '*');"
             "}"
             "run();</script></body>";
    } else if (p == "/slow" || p == "/login-late") {
      // Waits for the test to answer it.
      service->held_.push_back(SOUP_SERVER_MESSAGE(g_object_ref(msg)));
      soup_server_message_pause(msg);
      return;
    } else if (p == "/leave") {
      // A chat that asks before it is left, and whose every load shows a new token.
      body =
          "<!doctype html><body><script>"
          "var token = Math.random().toString(36).slice(2);"
          "document.title = 'leave ' + token;"
          "document.onclick = function () { document.title = 'leave ' + token + ' clicked'; };"
          "window.addEventListener('beforeunload', function (e) {"
          "  e.preventDefault(); e.returnValue = ''; });</script></body>";
    } else if (p == "/plain") {
      // A chat that marks a click anywhere on it; every load shows a new token.
      body = "<!doctype html><html style='height:100%'><body style='height:100%'><script>"
             "var token = Math.random().toString(36).slice(2);"
             "document.title = 'plain ' + token;"
             "document.onclick = function () { document.title = 'plain ' + token + ' clicked'; };"
             "</script></body></html>";
    } else if (p == "/desk") {
      // A chat that marks each click and key that reaches it, with a file
      // to pick at its top left; every load shows a new token.
      body =
          "<!doctype html><html style='height:100%'><body style='height:100%;margin:0'>"
          "<input type='file' style='width:200px;height:40px'><script>"
          "var token = Math.random().toString(36).slice(2), marks = '';"
          "function mark(m) { marks += ' ' + m; document.title = 'desk ' + token + marks; }"
          "document.title = 'desk ' + token;"
          "document.onclick = function () { mark('clicked'); };"
          "document.onkeydown = function (e) { mark('key ' + e.key); };"
          "</script></body></html>";
    } else if (p == "/work") {
      // A chat at work: every load shows a new token, and its work marks the
      // token it was done under.
      body = "<!doctype html><body><script>"
             "var token = Math.random().toString(36).slice(2);"
             "document.title = 'work ' + token;"
             "document.onclick = function () { window.open('/asks'); };</script></body>";
    } else if (p == "/login" && authorization != nullptr) {
      body = "in";
    } else if (p == "/login") {
      ask_login(msg);
      return;
    } else if (p == "/asks") {
      // A popup that asks the user something as it opens.
      body = "<!doctype html><title>asks</title><script>"
             "setTimeout(function () { alert('x'); }, 300);</script>";
    } else if (p == "/beep.wav") {
      // A fifth of a second of a quiet tone.
      type = "audio/wav";
      body = beep_wav();
    } else if (p == "/sound") {
      // Rings as a message comes in, on its own: no press of the user's, and
      // no script of the host's, which the engine counts as one.
      body = "<!doctype html><title>sound</title><script>"
             "setTimeout(function () {"
             "  new Audio('/beep.wav').play().then(function () { document.title = 'played'; },"
             "    function (e) { document.title = 'refused ' + e.name; });"
             "}, 300);</script>";
    } else if (p == "/printer") {
      // Opens a popup that prints itself.
      body = "<!doctype html><title>printer</title><script>"
             "document.onclick = function () { window.open('/print-me'); };</script>";
    } else if (p == "/print-me") {
      body = "<!doctype html><title>print me</title><p>Bi\u00ean lai</p>"
             "<script>setTimeout(function () { print(); }, 500);</script>";
    } else if (p == "/menu") {
      // One link, image or frame over the whole page.
      const std::string what = query ? query : "link";
      body = "<!doctype html><title>menu</title><body style='margin:0'>";
      if (what == "image") {
        body += "<img src='/dot.svg' style='display:block;width:100vw;height:100vh'>";
      } else if (what == "frame") {
        body += "<iframe src='/inside' style='display:block;border:0;width:100vw;height:100vh'>"
                "</iframe>";
      } else {
        body += "<a href='/inside' style='display:block;height:100vh'>m\u1edf</a>";
      }
      body += "</body>";
    } else if (p == "/dot.svg") {
      type = "image/svg+xml";
      body = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
             "<rect width='8' height='8' fill='teal'/></svg>";
    } else if (p == "/receipt") {
      // A long conversation, and a receipt in a hidden frame that prints it.
      body = "<!doctype html><title>receipt</title><body>";
      for (int i = 0; i < 400; ++i) body += "<p>Tin nh\u1eafn " + std::to_string(i) + "</p>";
      body += "<iframe src='/receipt-frame' style='width:0;height:0;border:0'></iframe></body>";
    } else if (p == "/receipt-frame") {
      body = "<!doctype html><title>frame</title><p>Bi\u00ean lai</p>"
             "<script>window.receipt = function () { print(); };"
             "parent.document.title = 'receipt ready';</script>";
    } else if (p == "/unread") {
      // Nine unread messages; with ?once, only on the first load, which the
      // engine would otherwise take from its cache for a reload.
      soup_message_headers_append(out, "Cache-Control", "no-store");
      const bool again =
          query != nullptr && std::string_view(query) == "once" &&
          std::count_if(service->requests.begin(), service->requests.end(), [](const Request& r) {
            return r.path == "/unread" && r.query == "once";
          }) > 1;
      body = again ? "<!doctype html><body></body>" : "<!doctype html><title>(9) Chat</title>";
    } else if (p == "/to-foreign") {
      soup_message_headers_append(out, "Location", service->foreign_url("/popup?foreign").c_str());
      soup_server_message_set_status(msg, 302, nullptr);
      return;
    } else {
      body = "<!doctype html><title>page " + p + "</title>";
    }
    soup_server_message_set_status(msg, 200, nullptr);
    soup_server_message_set_response(msg, type.c_str(), SOUP_MEMORY_COPY, body.data(), body.size());
  }

  SoupServer* server_ = nullptr;
  int port_ = 0;
  std::vector<SoupServerMessage*> held_;  // our references
};

// ---- The host around the web views -----------------------------------------

struct PageCall {
  std::string label;
  std::string page;
  Json call;
};

struct Harness {
  static constexpr int kWidth = 1024, kHeight = 700;

  Harness() {
    std::string pattern = (fs::temp_directory_path() / "vardeko-gui-XXXXXX").string();
    root = mkdtemp(pattern.data());
    downloads = root / "Downloads";
    fs::create_directories(downloads);
    // Layered as the main window is: the front end's view, and the accounts'
    // views above it.
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    repaint_whole_when_uncovered(GTK_WINDOW(window));
    gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
    GtkWidget* overlay = gtk_overlay_new();
    front = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(front));
    layer = std::make_unique<AccountLayer>(GTK_OVERLAY(overlay));
    gtk_container_add(GTK_CONTAINER(window), overlay);
    gtk_widget_show_all(window);

    GtkShellHooks hooks;
    hooks.account_layer = [this] { return layer.get(); };
    // The shell's own transport; the host's commands are replaced by a recorder.
    hooks.attach_ipc = [this](WebKitWebView* view, const std::string& label) -> Outcome {
      shell::attach_page_ipc(view, label, router, main);
      return {};
    };
    hooks.frame_bootstrap = std::string(shell::ipc_frame_bootstrap());
    router.open([this](ipc::Call call, ipc::Respond respond) {
      calls.push_back({call.webview, call.page, Json({{"cmd", call.command}, {"args", call.args}})});
      if (commands_table) return commands_table->invoke(std::move(call), std::move(respond));
      respond(Json(nullptr));
    });
    hooks.add_capability = [this](permissions::Capability c) -> Outcome {
      grants.push_back(c.identifier);
      if (authority) return authority->add(std::move(c));
      return {};
    };
    hooks.read_secret = [](const std::string& key) { return vardeko_platform::secrets::get(key); };
    hooks.open_outside = [this](const std::string& url) -> Outcome {
      opened.push_back(url);
      return {};
    };
    // Made when missing, as the desktop's own paths do.
    hooks.downloads_folder = [this]() -> std::expected<fs::path, std::string> {
      std::error_code error;
      fs::create_directories(downloads, error);
      if (error) return std::unexpected("the Downloads folder cannot be created: " + error.message());
      return downloads;
    };
    hooks.window_shortcuts = [](PageKeys page) {
      return shell::menu::gtk_window_shortcuts(std::move(page));
    };
    hooks.data_folder = data_folder();
    shell = std::make_unique<GtkViewShell>(std::move(hooks));
    hosts = std::make_unique<ServiceWebviews>(*shell, labels);
  }
  ~Harness() {
    hosts.reset();
    shell.reset();
    gtk_widget_destroy(window);
    run_for(std::chrono::milliseconds(50));
    fs::remove_all(root);
  }

  // Kept across the two runs of the restart test, like the application's own.
  static fs::path data_folder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    return fs::path(data ? data : "/tmp") / "vardeko-gui-profiles";
  }

  WebviewSpec spec(const std::string& account, const std::string& url, std::uint8_t profile) {
    WebviewSpec s;
    s.account = AccountId(account);
    s.recipe = *catalog.find("custom");
    s.url = url;
    vardeko_core::kernel::Uuid bytes{};
    bytes.fill(profile);
    s.profile = ProfileId(bytes);
    s.rect = {0, 0, kWidth, kHeight};
    s.visible = true;
    return s;
  }

  void create(const WebviewSpec& s) {
    auto created = hosts->create(s, [this](Command c) { commands.push_back(std::move(c)); });
    ASSERT_TRUE(created) << created.error().text();
  }

  // The titles the account's page reported, in order.
  std::vector<std::string> titles(const std::string& account) const {
    std::vector<std::string> out;
    for (const auto& c : commands) {
      if (const auto* unread = std::get_if<vardeko_core::unread::Cmd>(&c)) {
        const auto& changed = std::get<vardeko_core::unread::cmd::TitleChanged>(*unread);
        if (changed.id.str() == account) out.push_back(changed.title);
      }
    }
    return out;
  }
  // How many commands of that kind the account's views posted.
  template <typename SessionCommand>
  std::size_t posted(const std::string& account) const {
    return std::count_if(commands.begin(), commands.end(), [&](const Command& c) {
      const auto* session = std::get_if<vardeko_core::sessions::Cmd>(&c);
      const auto* one = session ? std::get_if<SessionCommand>(session) : nullptr;
      return one != nullptr && one->id.str() == account;
    });
  }
  // How many loads of the account's page finished.
  std::size_t loads_finished(const std::string& account) const {
    return posted<vardeko_core::sessions::cmd::LoadFinished>(account);
  }
  // The titles that the test pages give each load ("<prefix><token>"), in
  // order, without those that only mark a click. Each once: the title of the
  // first page in a new process may be told twice, read from the page and by
  // the engine.
  std::vector<std::string> tokens(const std::string& account, const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& title : titles(account)) {
      if (title.starts_with(prefix) && !title.ends_with(" clicked") &&
          std::find(out.begin(), out.end(), title) == out.end()) {
        out.push_back(title);
      }
    }
    return out;
  }
  bool saw_title(const std::string& account, const std::string& title) const {
    auto all = titles(account);
    return std::find(all.begin(), all.end(), title) != all.end();
  }
  bool wait_title(const std::string& account, const std::string& title) {
    return run_until([&] { return saw_title(account, title); });
  }

  // The page messages of the account's views.
  std::vector<Json> messages(const std::string& account) const {
    std::vector<Json> out;
    for (const auto& c : calls) {
      auto id = AccountId::from_webview_label(c.label);
      if (id && id->str() == account && c.call.value("cmd", "") == "page_message") {
        out.push_back(c.call["args"]["message"]);
      }
    }
    return out;
  }
  std::size_t count_type(const std::string& account, const std::string& type) const {
    std::size_t n = 0;
    for (const auto& m : messages(account)) n += m.value("type", "") == type;
    return n;
  }

  void evaluate(const std::string& account, const std::string& script) {
    auto label = hosts->webview(AccountId(account));
    ASSERT_TRUE(label);
    webkit_web_view_evaluate_javascript(shell->view(*label), script.c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  // A click in the account's view (of the left button unless said), delivered
  // as the display's own events are.
  void click(const std::string& account, guint button = 1) {
    GdkWindow* target = view_window(account);
    ASSERT_NE(target, nullptr);
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      event->button.window = GDK_WINDOW(g_object_ref(target));
      event->button.time = GDK_CURRENT_TIME;
      // Clear of the frames that the test pages put at the top left.
      event->button.x = 600;
      event->button.y = 400;
      event->button.button = button;
      deliver(event);
    }
  }
  // A tap of a finger where the click goes.
  void tap(const std::string& account) {
    GdkWindow* target = view_window(account);
    ASSERT_NE(target, nullptr);
    for (GdkEventType type : {GDK_TOUCH_BEGIN, GDK_TOUCH_END}) {
      GdkEvent* event = gdk_event_new(type);
      event->touch.window = GDK_WINDOW(g_object_ref(target));
      event->touch.time = GDK_CURRENT_TIME;
      event->touch.sequence = reinterpret_cast<GdkEventSequence*>(1);
      event->touch.x = 600;
      event->touch.y = 400;
      deliver(event);
    }
  }
  GdkWindow* view_window(const std::string& account) {
    auto label = hosts->webview(AccountId(account));
    return label ? gtk_widget_get_window(GTK_WIDGET(shell->view(*label))) : nullptr;
  }
  static void deliver(GdkEvent* event) {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    gdk_event_set_device(event, pointer);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }

  vardeko_core::recipes::Catalog catalog = vardeko_core::recipes::Catalog::builtin();
  fs::path root, downloads;
  GtkWidget* window = nullptr;
  WebKitWebView* front = nullptr;  // where the front end is, below the accounts
  std::unique_ptr<AccountLayer> layer;
  std::vector<Command> commands;
  std::vector<PageCall> calls;
  std::vector<std::string> opened;
  std::vector<std::string> grants;
  AccountLabels labels;
  // When set, page calls go on to the host's commands behind this table.
  std::shared_ptr<permissions::Authority> authority;
  ipc::Ipc* commands_table = nullptr;
  shell::MainQueue main;
  shell::IpcRouter router;
  std::unique_ptr<GtkViewShell> shell;
  std::unique_ptr<ServiceWebviews> hosts;
};

// What a page runs to tell that it has begun what follows: it asks the
// server for /begun. A title it set would reach nobody until its task ends.
constexpr std::string_view kBegun = "fetch('/begun');";

class ServicePages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "no display: run through tests/session/run.sh";
    host = std::make_unique<Harness>();
  }
  void TearDown() override {
    service.heard = nullptr;
    host.reset();
  }

  // How often the pages asked the server for `path`.
  std::size_t requests_for(std::string_view path) const {
    return std::count_if(service.requests.begin(), service.requests.end(),
                         [&](const Request& r) { return r.path == path; });
  }
  // Has the account's page loop for good from a task of its own, and returns
  // once the loop has begun: a reload asked sooner could reach the page first.
  bool hang(const std::string& id) {
    const auto before = requests_for("/begun");
    host->evaluate(id, "setTimeout(function () {" + std::string(kBegun) + " for (;;) {} }, 0);");
    return run_until([&] { return requests_for("/begun") > before; });
  }

  Service service;
  std::unique_ptr<Harness> host;
};

// The actor over the harness's web views, with a fake desktop for the rest.
struct RunningActor {
  explicit RunningActor(Harness& host,
                        vardeko_core::app::Persisted saved = vardeko_core::app::Persisted::make_default())
      : app(fake.app(host.main, runtime)) {
    app.webviews = host.hosts.get();
    auto catalog = std::make_shared<const vardeko_core::recipes::Catalog>(host.catalog);
    actor.emplace(actor::Actor::start(app, vardeko_core::app::Core(std::move(saved), catalog),
                                      std::make_shared<fakes::MemoryStore>()));
  }
  ~RunningActor() {
    actor->shutdown_blocking();
    actor->stop();
  }

  // Sends the command and waits for the core's verdict.
  std::expected<void, AppError> request(Command command) {
    std::optional<std::expected<void, AppError>> done;
    actor->request(std::move(command), [&](std::expected<void, AppError> r) { done = r; });
    if (!run_until([&] { return done.has_value(); })) {
      return std::unexpected(AppError(vardeko_core::kernel::ErrorCode::Internal, "no verdict"));
    }
    return *done;
  }

  // Makes a custom account of that name in the core for the spec's view.
  std::expected<void, AppError> create(const WebviewSpec& spec, std::string name) {
    return request(vardeko_core::accounts::Cmd{vardeko_core::accounts::cmd::Create{
        {spec.account, spec.profile, "custom", std::move(name), spec.url}}});
  }

  fakes::FakeDesktop fake;
  desktop::ThreadRuntime runtime;
  desktop::App app;
  std::optional<actor::Actor> actor;
};

// While it lives, page messages go to the real command table of the running
// actor: the whole road through the permission check into the core.
struct CommandTable {
  CommandTable(Harness& host, actor::Actor& actor) : host(host), table(host.authority) {
    table.set_actor(actor);
    host.commands_table = &table;
  }
  ~CommandTable() { host.commands_table = nullptr; }
  CommandTable(const CommandTable&) = delete;
  CommandTable& operator=(const CommandTable&) = delete;

  Harness& host;
  ipc::Ipc table;
};

// ---- Tests ---------------------------------------------------------------

TEST_F(ServicePages, TitleLoadsNotificationsAndHeartbeatReachTheHost) {
  host->create(host->spec("a1", service.url("/chat"), 1));
  ASSERT_TRUE(host->wait_title("a1", "(3) Chat"));
  ASSERT_TRUE(run_until([&] { return host->count_type("a1", "notify") >= 2; }));
  EXPECT_EQ(host->grants, std::vector<std::string>{"page-a1"});

  auto messages = host->messages("a1");
  EXPECT_EQ(messages.front(), Json({{"type", "heartbeat"}}));
  EXPECT_EQ(host->count_type("a1", "heartbeat"), 1u);  // the frame sends none
  std::vector<Json> notes;
  for (auto& m : messages) {
    if (m["type"] == "notify") notes.push_back(m);
  }
  // The frame's key and the top frame's differ, and the page's own tag is not sent.
  const Json top = notes[0]["title"] == "Lan" ? notes[0] : notes[1];
  const Json frame = notes[0]["title"] == "Lan" ? notes[1] : notes[0];
  EXPECT_EQ(nlohmann::json(top),
            nlohmann::json({{"type", "notify"}, {"title", "Lan"}, {"body", "xin chào"}, {"tag", "n1"}}));
  EXPECT_EQ(frame["title"], "Khung");
  EXPECT_NE(frame["tag"], "n1");
  // Each call carries the origin of the document that made it: the page's
  // frame is of the page's own.
  for (const auto& c : host->calls) EXPECT_EQ(c.page, service.url(""));

  namespace sessions = vardeko_core::sessions;
  auto has = [&](auto kind) {
    for (const auto& c : host->commands) {
      if (const auto* s = std::get_if<sessions::Cmd>(&c); s && std::holds_alternative<decltype(kind)>(*s)) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(has(sessions::cmd::LoadStarted{}));
  EXPECT_TRUE(run_until([&] { return has(sessions::cmd::LoadFinished{}); }));

  // A click on the system notification reaches the page's own handler.
  host->evaluate("a1", "document.title = 'waiting'; new Notification('x').onclick = function () {"
                       " document.title = 'clicked'; };");
  ASSERT_TRUE(run_until([&] { return host->count_type("a1", "notify") >= 3; }));
  host->hosts->notification_clicked(AccountId("a1"), host->messages("a1").back()["tag"]);
  EXPECT_TRUE(host->wait_title("a1", "clicked"));
}

// The whole road inside the host: the page's title reaches the core's unread
// count through the inbox, and its page messages pass the permission check
// (granted at run time for the custom account's own site) to the bridge.
TEST_F(ServicePages, TheActorCountsTheTitleAndTakesThePageMessages) {
  fakes::LogCapture log("debug");
  auto context = run::inner();
  ASSERT_TRUE(context) << context.error();
  host->authority = context->permissions;
  RunningActor running(*host);
  actor::Actor& actor = *running.actor;
  CommandTable table(*host, actor);

  auto spec = host->spec("0123456789abcdef0123456789abcdef", service.url("/chat"), 13);
  auto made = running.create(spec, "Chat");
  ASSERT_TRUE(made) << made.error().text();
  ASSERT_TRUE(host->hosts->create(spec, actor.inbox()));

  auto unread = [&] {
    auto counts = actor.snapshot().unread.counts;
    auto it = counts.find(spec.account);
    return it == counts.end() ? 0u : it->second;
  };
  EXPECT_TRUE(run_until([&] { return unread() == 3; })) << unread();
  // The heartbeat and the two notifications (page and frame).
  EXPECT_TRUE(run_until([&] { return log.count("Bridge::Page") >= 3; })) << log.count("Bridge::Page");
  EXPECT_EQ(log.count("page_message from a non-account webview ignored"), 0u);

  host->hosts->destroy(spec.account);
}

TEST_F(ServicePages, AFailedLoadShowsNoErrorPageThatRunsOurScripts) {
  // Nothing listens on the discard port.
  host->create(host->spec("e1", "http://127.0.0.1:9/", 2));
  namespace sessions = vardeko_core::sessions;
  ASSERT_TRUE(run_until([&] {
    for (const auto& c : host->commands) {
      if (const auto* s = std::get_if<sessions::Cmd>(&c);
          s && std::holds_alternative<sessions::cmd::LoadFinished>(*s)) {
        return true;
      }
    }
    return false;
  }));
  run_for(std::chrono::milliseconds(500));
  // What is left in the view after the failure is an empty document; a call
  // from it is judged by its opaque origin, never by the service's.
  for (const auto& c : host->calls) EXPECT_EQ(c.page, "null");
}

TEST_F(ServicePages, EachAccountKeepsItsOwnCookies) {
  host->create(host->spec("c1", service.url("/cookie/set?c1"), 3));
  ASSERT_TRUE(host->wait_title("c1", "set"));
  host->create(host->spec("c2", service.url("/cookie/show"), 4));
  ASSERT_TRUE(host->wait_title("c2", "cookie:none"));
  host->evaluate("c1", "location = '/cookie/show'");
  EXPECT_TRUE(host->wait_title("c1", "cookie:who=c1"));
}

// Second run of the process, on the same data folder: the first run's cookie
// is still in the account's store.
TEST_F(ServicePages, CookiesSurviveARestart) {
  if (!std::getenv("VARDEKO_GUI_SECOND_RUN")) GTEST_SKIP() << "runs in the second process";
  host->create(host->spec("c1", service.url("/cookie/show"), 3));
  EXPECT_TRUE(host->wait_title("c1", "cookie:who=c1"));
}

TEST_F(ServicePages, NewWindowsGoToAPopupTheSystemOrNowhere) {
  fakes::LogCapture log;
  host->create(host->spec("p1", service.url("/start"), 5));
  ASSERT_TRUE(host->wait_title("p1", "page /start"));
  // One window per click.
  host->evaluate("p1", "var opens = [['/inside', 'w', 'width=420,height=360'],"
                       "             ['https://example.org/x'], ['file:///etc/passwd']];"
                       "document.onclick = function () { window.open.apply(window, opens.shift()); };");
  // Each click once the page has answered the one before: presses that
  // come before the page acts on the first are one gesture.
  host->click("p1");
  ASSERT_TRUE(run_until([&] {
    for (const auto& r : service.requests) {
      if (r.path == "/inside") return true;
    }
    return false;
  }));
  host->click("p1");
  ASSERT_TRUE(run_until([&] { return !host->opened.empty(); }));
  host->click("p1");
  ASSERT_TRUE(run_until([&] {
    for (const auto& r : service.requests) {
      if (r.path == "/inside") return !host->opened.empty();
    }
    return false;
  }));
  run_for(std::chrono::milliseconds(300));
  EXPECT_EQ(host->opened, std::vector<std::string>{"https://example.org/x"});
  EXPECT_EQ(log.count("link not opened scheme=file"), 1u);

  // The popup is a window of its own, titled with the target's host, with no
  // label of an account: its page sends nothing.
  GtkWindow* popup = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    if (std::string(gtk_widget_get_name(GTK_WIDGET(l->data))).starts_with("popup-p1-")) {
      popup = GTK_WINDOW(l->data);
    }
  }
  g_list_free(toplevels);
  ASSERT_NE(popup, nullptr);
  EXPECT_STREQ(gtk_window_get_title(popup), "127.0.0.1");
  // The size the page asked for.
  int width = 0, height = 0;
  gtk_window_get_default_size(popup, &width, &height);
  EXPECT_EQ(width, 420);
  EXPECT_EQ(height, 360);
  auto* page = WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(popup)));
  EXPECT_STREQ(webkit_web_view_get_uri(page), service.url("/inside").c_str());
  // The engine gives a popup its opener's scripts; the page script stays out.
  webkit_web_view_evaluate_javascript(
      page, "document.title = 'runtime:' + typeof window.__vardekoRuntime",
      -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  auto title = [&] {
    const char* t = webkit_web_view_get_title(page);
    return std::string(t ? t : "");
  };
  EXPECT_TRUE(run_until([&] { return title().starts_with("runtime:"); }, std::chrono::seconds(5)));
  EXPECT_EQ(title(), "runtime:undefined");
  // Only the opener sent anything: its one heartbeat.
  EXPECT_EQ(host->messages("p1"), std::vector<Json>{Json({{"type", "heartbeat"}})});
  // The menu's shortcuts work here too; reloading reloads the popup.
  auto inside = [&] {
    return std::count_if(service.requests.begin(), service.requests.end(),
                         [](const Request& r) { return r.path == "/inside"; });
  };
  ASSERT_EQ(inside(), 1);
  EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(popup), GDK_KEY_r, GDK_CONTROL_MASK));
  EXPECT_TRUE(run_until([&] { return inside() == 2; }));
  gtk_widget_destroy(GTK_WIDGET(popup));
}

// A click on a page that calls window.open a thousand times opens one window
// in the application, or hands one address to the system's browser; the calls
// with no click of the user's behind them (even from the host's own script,
// which the engine counts as a gesture) open nothing, and the refusals of a
// click make one log line.
TEST_F(ServicePages, AClickOpensOneWindowHoweverOftenThePageAsks) {
  fakes::LogCapture log;
  host->create(host->spec("g1", service.url("/start"), 17));
  ASSERT_TRUE(host->wait_title("g1", "page /start"));
  auto windows = [] {
    std::size_t n = 0;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
      n += std::string(gtk_widget_get_name(GTK_WIDGET(l->data))).starts_with("popup-g1-");
    }
    g_list_free(toplevels);
    return n;
  };
  // The page's loop has ended when its title says so: a click sent before
  // then would be a second gesture.
  int floods = 0;
  auto flood_click = [&](const std::string& target, int calls) {
    const std::string done = "flooded " + std::to_string(++floods);
    host->evaluate("g1", "document.onclick = function () {"
                         "  for (var i = 0; i < " + std::to_string(calls) + "; ++i)"
                         "    window.open('" + target + "');"
                         "  document.title = '" + done + "'; };");
    host->click("g1");
    // A thousand calls to the host and back take seconds in a sanitized build.
    return run_until([&] { return host->saw_title("g1", done); }, std::chrono::seconds(60));
  };

  ASSERT_TRUE(flood_click("/inside", 1000));
  ASSERT_TRUE(flood_click("https://example.org/flood", 1000));
  run_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(windows(), 1u);
  EXPECT_EQ(host->opened, std::vector<std::string>{"https://example.org/flood"});

  host->evaluate("g1", "window.open('/inside'); window.open('/inside');");
  run_for(std::chrono::milliseconds(500));
  EXPECT_EQ(windows(), 1u);
  EXPECT_EQ(log.count("window not opened reason=one window per gesture"), 3u);

  // The next click is a gesture of its own, and so is a click on one of the
  // page's notifications.
  ASSERT_TRUE(flood_click("/inside", 10));
  EXPECT_TRUE(run_until([&] { return windows() == 2; }));
  host->evaluate("g1", "new Notification('x').onclick = function () {"
                       "  for (var i = 0; i < 10; ++i) window.open('/inside');"
                       "  document.title = 'note flooded'; };");
  ASSERT_TRUE(run_until([&] { return host->count_type("g1", "notify") == 1; }));
  host->hosts->notification_clicked(AccountId("g1"), host->messages("g1").back()["tag"]);
  ASSERT_TRUE(host->wait_title("g1", "note flooded"));
  run_for(std::chrono::milliseconds(300));
  EXPECT_EQ(windows(), 3u);
  host->hosts->destroy(AccountId("g1"));
}

// The popup windows of an account, by their label.
std::size_t popups_of(const std::string& account) {
  std::size_t n = 0;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    const std::string name = gtk_widget_get_name(GTK_WIDGET(l->data));
    n += name.starts_with("popup-" + account + "-");
  }
  g_list_free(toplevels);
  return n;
}

// The web view of the account's first popup window, if one is open.
WebKitWebView* popup_view(const std::string& account) {
  WebKitWebView* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l && !found; l = l->next) {
    const std::string name = gtk_widget_get_name(GTK_WIDGET(l->data));
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
    if (name.starts_with("popup-" + account + "-") && WEBKIT_IS_WEB_VIEW(child)) {
      found = WEBKIT_WEB_VIEW(child);
    }
  }
  g_list_free(toplevels);
  return found;
}

// The context menu on screen, if one is.
GtkMenuShell* shown_menu() {
  GtkMenuShell* menu = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
    if (gtk_widget_get_visible(GTK_WIDGET(l->data)) && child && GTK_IS_MENU(child)) {
      menu = GTK_MENU_SHELL(child);
    }
  }
  g_list_free(toplevels);
  return menu;
}

// The "…in New Window" items of the page's context menu reach the host
// without the engine's gesture flag, yet each is the user's own choice: it
// opens the one window it asks for, on the address of the link, image or
// frame the menu was opened on.
TEST_F(ServicePages, TheContextMenusInNewWindowItemsOpenTheirWindowOnce) {
  fakes::LogCapture log;
  const struct {
    const char* what;
    WebKitContextMenuAction item;
    const char* opens;
  } rows[] = {{"link", WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, "/inside"},
              {"image", WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, "/dot.svg"},
              {"frame", WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, "/inside"}};
  std::uint8_t profile = 23;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string id = std::string("m") + row.what;
    host->create(host->spec(id, service.url(std::string("/menu?") + row.what), profile++));
    ASSERT_TRUE(host->wait_title(id, "menu"));
    run_for(std::chrono::milliseconds(300));  // the image or frame in place
    WebKitWebView* view = host->shell->view(*host->hosts->webview(AccountId(id)));
    // The menu item's action, as the menu hands it to the view's handlers.
    struct Wanted {
      WebKitContextMenuAction item;
      GAction* action = nullptr;
    } wanted{row.item};
    auto keep_item = +[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer data) -> gboolean {
      auto* w = static_cast<Wanted*>(data);
      for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(l->data);
        if (webkit_context_menu_item_get_stock_action(item) == w->item && w->action == nullptr) {
          w->action = G_ACTION(g_object_ref(webkit_context_menu_item_get_gaction(item)));
        }
      }
      return FALSE;
    };
    const gulong handler = g_signal_connect(view, "context-menu", G_CALLBACK(keep_item), &wanted);
    const auto asked_before = std::count_if(service.requests.begin(), service.requests.end(),
                                            [&](const Request& r) { return r.path == row.opens; });
    host->click(id, 3);
    GtkMenuShell* menu = nullptr;
    ASSERT_TRUE(run_until([&] { return wanted.action != nullptr && (menu = shown_menu()) != nullptr; }));
    g_signal_handler_disconnect(view, handler);
    // The user chooses the item, and the menu closes.
    g_action_activate(wanted.action, nullptr);
    gtk_menu_shell_deactivate(menu);
    g_object_unref(wanted.action);
    EXPECT_TRUE(run_until([&] { return popups_of(id) == 1; }));
    EXPECT_EQ(log.count("window not opened"), 0u);
    EXPECT_TRUE(run_until([&] {
      return std::count_if(service.requests.begin(), service.requests.end(),
                           [&](const Request& r) { return r.path == row.opens; }) > asked_before;
    }));

    // The page's own later call opens nothing. The engine's popup blocker,
    // which the gate counts on, stops it before it reaches the gate; the
    // gate's own test shows that the choice is used up.
    host->evaluate(id, std::string("setTimeout(function () { window.open('") + row.opens +
                           "'); document.title = 'asked again'; }, 1500);");
    ASSERT_TRUE(host->wait_title(id, "asked again"));
    run_for(std::chrono::milliseconds(300));
    EXPECT_EQ(popups_of(id), 1u);
    host->hosts->destroy(AccountId(id));
  }
}

// Answers the print dialogs over `parent` that come up while it lives, from
// within their own loop: to the file printer into a PDF file when one is
// given, else with Cancel.
class PrintDialogs {
 public:
  explicit PrintDialogs(GtkWindow* parent)
      : parent_(parent), source_(g_timeout_add(50, &PrintDialogs::tick, this)) {}
  ~PrintDialogs() { g_source_remove(source_); }
  PrintDialogs(const PrintDialogs&) = delete;
  PrintDialogs& operator=(const PrintDialogs&) = delete;

  void print_to(std::optional<fs::path> pdf) { pdf_ = std::move(pdf); }
  // Leaves each dialog open this long before answering it, as a user who reads it.
  void hold_for(std::chrono::milliseconds hold) { hold_ = hold; }
  int answered = 0;
  bool open() const { return dialog() != nullptr; }

 private:
  GtkDialog* dialog() const {
    GtkDialog* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
      if (GTK_IS_DIALOG(l->data) && gtk_window_get_modal(GTK_WINDOW(l->data)) &&
          gtk_window_get_transient_for(GTK_WINDOW(l->data)) == parent_) {
        found = GTK_DIALOG(l->data);
      }
    }
    g_list_free(toplevels);
    return found;
  }
  static gboolean tick(gpointer data) {
    auto* self = static_cast<PrintDialogs*>(data);
    GtkDialog* dialog = self->dialog();
    if (dialog == nullptr) return G_SOURCE_CONTINUE;
    if (self->hold_.count() > 0) {
      auto* since = static_cast<gint64*>(g_object_get_data(G_OBJECT(dialog), "held-since"));
      if (since == nullptr) {
        g_object_set_data_full(G_OBJECT(dialog), "held-since", new gint64(g_get_monotonic_time()),
                               [](gpointer p) { delete static_cast<gint64*>(p); });
        return G_SOURCE_CONTINUE;
      }
      if (g_get_monotonic_time() - *since < self->hold_.count() * 1000) return G_SOURCE_CONTINUE;
    }
    if (!self->pdf_) return self->answer(dialog, GTK_RESPONSE_CANCEL);
    if (g_object_get_data(G_OBJECT(dialog), "print-to-file") == nullptr) {
      // The dialog takes the printer of the settings it is given once it has
      // found that printer.
      GtkPrintSettings* settings = gtk_print_settings_new();
      gtk_print_settings_set_printer(settings, "Print to File");
      gchar* uri = g_filename_to_uri(self->pdf_->c_str(), nullptr, nullptr);
      gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
      g_free(uri);
      gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
      g_object_set(dialog, "print-settings", settings, nullptr);
      g_object_unref(settings);
      g_object_set_data(G_OBJECT(dialog), "print-to-file", GINT_TO_POINTER(1));
    }
    GObject* printer = nullptr;
    g_object_get(dialog, "selected-printer", &printer, nullptr);
    gchar* name = nullptr;
    if (printer != nullptr) {
      g_object_get(printer, "name", &name, nullptr);
      g_object_unref(printer);
    }
    const bool ready = name != nullptr && std::string_view(name) == "Print to File";
    g_free(name);
    return ready ? self->answer(dialog, GTK_RESPONSE_OK) : G_SOURCE_CONTINUE;
  }
  // The dialog's loop ends with the answer, and the dialog goes before this
  // source runs again.
  gboolean answer(GtkDialog* dialog, int response) {
    ++answered;
    gtk_dialog_response(dialog, response);
    return G_SOURCE_CONTINUE;
  }

  GtkWindow* parent_;
  std::optional<fs::path> pdf_;
  std::chrono::milliseconds hold_{0};
  guint source_;
};

// The pages of a PDF file once it is whole; -1 before.
int pdf_pages(const fs::path& pdf) {
  std::ifstream in(pdf, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.rfind("%%EOF") == std::string::npos) return -1;
  int pages = 0;
  for (auto at = text.find("/Type /Page"); at != std::string::npos;
       at = text.find("/Type /Page", at + 1)) {
    pages += text.compare(at, 12, "/Type /Pages") != 0;
  }
  return pages;
}

// A page's print() from a frame prints that frame, as a browser does: the
// receipt in a hidden frame of a long conversation is one page, not the whole
// conversation. The host knows the dialog is open until it has closed: after
// it, a tap in the page (a press as a click is) lets the page print again.
TEST_F(ServicePages, AFramePrintsItselfAndATapLetsItPrintAgain) {
  fakes::LogCapture log;
  host->create(host->spec("r1", service.url("/receipt"), 19));
  ASSERT_TRUE(host->wait_title("r1", "receipt ready"));
  PrintDialogs dialogs(GTK_WINDOW(host->window));
  const fs::path pdf = host->root / "receipt.pdf";
  dialogs.print_to(pdf);
  host->evaluate("r1", "frames[0].receipt();");
  ASSERT_TRUE(run_until([&] { return pdf_pages(pdf) >= 0; }, std::chrono::seconds(60)));
  EXPECT_EQ(pdf_pages(pdf), 1);
  EXPECT_EQ(dialogs.answered, 1);

  // Without a press the page's next request opens nothing; after a tap it does.
  dialogs.print_to(std::nullopt);
  host->evaluate("r1", "frames[0].receipt(); document.title = 'asked again';");
  ASSERT_TRUE(host->wait_title("r1", "asked again"));
  EXPECT_EQ(log.count("reason=no user action"), 1u);
  host->tap("r1");
  host->evaluate("r1", "frames[0].receipt();");
  EXPECT_TRUE(run_until([&] { return dialogs.answered == 2; }));
  host->hosts->destroy(AccountId("r1"));
}

// The popups of a service page (on its own origin, on a foreign one, without
// opener) and a foreign frame inside it all try the IPC object, the message
// handler and a page notification: only the page's own frame reaches the
// host with a call the permission table lets through, and only the page sends
// heartbeats. Trashing the account closes its popups, and its data store can
// then be removed.
TEST_F(ServicePages, OnlyTheServicePagesOwnFrameSpeaksForTheAccount) {
  auto context = run::inner();
  ASSERT_TRUE(context) << context.error();
  host->authority = context->permissions;
  auto spec = host->spec("h1", service.url("/svc"), 14);
  // The account's own code runs in its page only.
  spec.custom_js = "document.title += ' +custom';";
  host->create(spec);
  ASSERT_TRUE(host->wait_title("h1", "tried page invoke,note +custom"));

  auto popups = [] {
    std::vector<WebKitWebView*> views;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
      if (std::string(gtk_widget_get_name(GTK_WIDGET(l->data))).starts_with("popup-h1-")) {
        views.push_back(WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(l->data))));
      }
    }
    g_list_free(toplevels);
    return views;
  };
  host->evaluate("h1", "document.onclick = open_next");
  // One click for each window, each once the window before is there.
  for (std::size_t i = 1; i <= 3; ++i) {
    host->click("h1");
    ASSERT_TRUE(run_until([&] { return popups().size() == i; })) << i;
  }
  auto titles = [&] {
    std::set<std::string> out;
    for (auto* view : popups()) {
      const char* t = webkit_web_view_get_title(view);
      if (t && std::string_view(t).starts_with("tried ")) out.insert(t);
    }
    return out;
  };
  // Nothing of the host's is in a popup: no IPC object, no handler, the
  // engine's own notifications, and none of the account's code.
  const std::set<std::string> tried = {"tried same note", "tried foreign note",
                                       "tried noopener note"};
  ASSERT_TRUE(run_until([&] { return titles() == tried; })) << testing::PrintToString(titles());
  ASSERT_TRUE(run_until([&] {
    for (const auto& c : host->calls) {
      if (c.page == service.foreign_url("")) return true;
    }
    return false;
  }));
  run_for(std::chrono::milliseconds(500));

  // What reached the host, and what the permission table lets through.
  std::set<std::string> through, refused;
  std::size_t heartbeats = 0;
  for (const auto& c : host->calls) {
    const Json& message = c.call["args"]["message"];
    const bool allowed = host->authority->allows(c.call.value("cmd", ""), c.label, c.page);
    if (message.value("type", "") == "heartbeat") {
      EXPECT_EQ(c.page, service.url(""));
      EXPECT_TRUE(allowed);
      ++heartbeats;
      continue;
    }
    (allowed ? through : refused).insert(message.value("title", ""));
  }
  EXPECT_EQ(heartbeats, 1u);
  EXPECT_EQ(through, (std::set<std::string>{"page:invoke", "page:note"}));
  // The frame's calls come with its own origin, which has no grant.
  EXPECT_EQ(refused, (std::set<std::string>{"frame:invoke", "frame:note"}));

  // Trashed: the popups go with the page, and nothing holds the store.
  host->hosts->destroy(spec.account);
  EXPECT_TRUE(run_until([&] { return popups().empty(); }));
  EXPECT_TRUE(run_until([&] {
    return vardeko_platform::remove_profile(Harness::data_folder(), spec.profile.bytes()).has_value();
  }, std::chrono::seconds(10)));
}

// A call speaks for the account only from a document of the account's own
// origin that is still in its frame. A sandboxed frame with the page's own
// content (an opaque origin) is refused, and so are the functions a foreign
// frame kept from frames it made, one then navigated to the page's origin and
// one removed; the page's own top frame is taken.
TEST_F(ServicePages, OnlyTheCurrentDocumentOfThePagesOriginSpeaks) {
  auto context = run::inner();
  ASSERT_TRUE(context) << context.error();
  host->authority = context->permissions;
  host->create(host->spec("i1", service.url("/identity"), 17));
  const std::string gone = "refused the calling document is gone";
  ASSERT_TRUE(host->wait_title("i1", "kept " + gone + ", " + gone + ", taken"))
      << testing::PrintToString(host->titles("i1"));
  auto titled = [&](const std::string& title) {
    return std::count_if(host->calls.begin(), host->calls.end(), [&](const PageCall& c) {
      return c.call["args"]["message"].value("title", "") == title;
    });
  };
  ASSERT_TRUE(run_until([&] { return titled("sandboxed:invoke") + titled("sandboxed:note") == 2; }));
  run_for(std::chrono::milliseconds(300));

  std::set<std::string> through, refused;
  for (const auto& c : host->calls) {
    const Json& message = c.call["args"]["message"];
    if (message.value("type", "") != "notify") continue;
    const std::string title = message.value("title", "");
    if (title.starts_with("sandboxed:")) {
      EXPECT_EQ(c.page, "null");
    }
    const bool allowed = host->authority->allows(c.call.value("cmd", ""), c.label, c.page);
    (allowed ? through : refused).insert(title);
  }
  EXPECT_EQ(through, (std::set<std::string>{"top:invoke", "top:note"}));
  // The kept functions' calls never left the page's process.
  EXPECT_EQ(refused, (std::set<std::string>{"sandboxed:invoke", "sandboxed:note", "keeper:invoke"}));
}

// A call over the size limit is refused in the page's own process and never
// reaches the host; one of exactly the limit does. A notification's megabyte
// title and body arrive cut to what the host shows of them.
TEST_F(ServicePages, PageCallsStayWithinTheSizeLimit) {
  host->create(host->spec("z1", service.url("/start"), 18));
  ASSERT_TRUE(host->wait_title("z1", "page /start"));
  const std::string empty = R"({"cmd":"page_message","args":{"message":{"type":"heartbeat"},"pad":""}})";
  host->evaluate("z1", "(async function () {"
                       "  new Notification('t'.repeat(1 << 20), { body: 'b'.repeat(1 << 20) });"
                       "  function call(bytes) {"
                       "    var pad = 'x'.repeat(bytes - " + std::to_string(empty.size()) + ");"
                       "    return window.__vardeko.invoke('page_message',"
                       "        { message: { type: 'heartbeat' }, pad: pad })"
                       "      .then(function () { return 'taken'; }, function (e) { return 'refused ' + e; });"
                       "  }"
                       "  var results = [await call(65536), await call(65537), await call(1 << 20)];"
                       "  document.title = 'sizes ' + results.join(', ');"
                       "})();");
  const std::string refused = "refused IPC message too large";
  ASSERT_TRUE(host->wait_title("z1", "sizes taken, " + refused + ", " + refused))
      << testing::PrintToString(host->titles("z1"));

  std::vector<std::size_t> padded;
  for (const auto& c : host->calls) {
    if (c.call["args"].contains("pad")) padded.push_back(c.call["args"]["pad"].get<std::string>().size());
  }
  EXPECT_EQ(padded, std::vector<std::size_t>{65536 - empty.size()});
  std::vector<Json> notes;
  for (const auto& m : host->messages("z1")) {
    if (m.value("type", "") == "notify") notes.push_back(m);
  }
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]["title"], std::string(200, 't') + "\u2026");
  EXPECT_EQ(notes[0]["body"], std::string(500, 'b') + "\u2026");
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count (its header is not installed with g++).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// This process's resident memory, in bytes.
std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The bytes the heap has handed out and not taken back. Under the address
// sanitizer, freed memory is held aside for a while and still counts as
// resident; this does not count it.
std::size_t heap_bytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// A page floods the host with 950 notifications of megabyte bodies: they
// reach the host cut, the host's memory stays near where it was, and its main
// loop keeps answering. The figures are printed; the bounds are generous (a
// sanitizer build keeps freed memory aside for a while).
TEST_F(ServicePages, ANotificationFloodLeavesTheHostLight) {
  auto context = run::inner();
  ASSERT_TRUE(context) << context.error();
  host->authority = context->permissions;
  RunningActor running(*host);
  actor::Actor& actor = *running.actor;
  CommandTable table(*host, actor);
  auto spec = host->spec("0123456789abcdef0123456789abcd02", service.url("/start"), 19);
  auto made = running.create(spec, "Flood");
  ASSERT_TRUE(made) << made.error().text();
  ASSERT_TRUE(host->hosts->create(spec, actor.inbox()));
  const std::string id = spec.account.str();
  ASSERT_TRUE(run_until([&] { return host->count_type(id, "heartbeat") >= 1; }));
  run_for(std::chrono::seconds(1));
  const std::size_t before = resident_bytes();
  const std::size_t heap_before = heap_bytes();

  // The longest the main loop went without running a 10 ms timer.
  struct Pulse {
    gint64 last = g_get_monotonic_time();
    gint64 worst = 0;
  } pulse;
  const guint timer = g_timeout_add(10, [](gpointer data) -> gboolean {
    auto* p = static_cast<Pulse*>(data);
    const gint64 now = g_get_monotonic_time();
    p->worst = std::max(p->worst, now - p->last);
    p->last = now;
    return G_SOURCE_CONTINUE;
  }, &pulse);
  // Removed however the test ends: a failed assertion leaves this frame while
  // the timer would still point at `pulse`.
  struct RemoveTimer {
    guint id;
    ~RemoveTimer() {
      if (id != 0) g_source_remove(id);
    }
  } remove_timer{timer};
  host->evaluate(id, "var body = 'x'.repeat(1 << 20);"
                     "for (var i = 0; i < 950; i++) new Notification('n' + i, { body: body + i });");
  ASSERT_TRUE(run_until([&] { return host->count_type(id, "notify") >= 950; }, std::chrono::seconds(180)))
      << host->count_type(id, "notify");
  run_for(std::chrono::milliseconds(500));
  g_source_remove(std::exchange(remove_timer.id, 0u));
  const std::size_t after = resident_bytes();
  const std::size_t heap_after = heap_bytes();

  auto mib = [](std::size_t bytes) { return static_cast<double>(bytes) / (1 << 20); };
  const double grown = mib(heap_after) - mib(heap_before);
  std::printf("notification flood: host resident %.1f -> %.1f MiB, heap in use %.1f -> %.1f MiB "
              "(%+.1f MiB), longest main-loop pause %.0f ms\n",
              mib(before), mib(after), mib(heap_before), mib(heap_after), grown,
              static_cast<double>(pulse.worst) / 1000.0);
  for (const auto& m : host->messages(id)) {
    if (m.value("type", "") == "notify") {
      ASSERT_LE(m.value("body", "").size(), 503u);  // 500 'x', "…"
    }
  }
  EXPECT_LT(grown, 16.0);
  // A window that froze for the flood stood still 7 to 10 s; on a loaded
  // machine under the sanitizers a flood the host takes well pauses it for
  // about a second. The pause itself is printed above.
  EXPECT_LT(pulse.worst, 4'000'000);

  host->hosts->destroy(spec.account);
}

// The host's scripts reach the page in every web process it runs in: after a
// navigation to another site (a process of its own) and in a second view of
// the same store.
TEST_F(ServicePages, ThePageKeepsItsScriptsInANewProcessAndANewView) {
  auto heartbeat_from = [&](const std::string& page, const std::string& label) {
    return run_until([&] {
      for (const auto& c : host->calls) {
        if (c.page == page && c.label == label &&
            c.call["args"]["message"].value("type", "") == "heartbeat") {
          return true;
        }
      }
      return false;
    });
  };
  auto spec = host->spec("n1", service.url("/start"), 16);
  host->create(spec);
  const std::string first = *host->hosts->webview(spec.account);
  EXPECT_TRUE(heartbeat_from(service.url(""), first));
  host->evaluate("n1", "location = '" + service.foreign_url("/elsewhere") + "'");
  EXPECT_TRUE(heartbeat_from(service.foreign_url(""), first));

  host->hosts->destroy(spec.account);
  host->create(spec);
  const std::string second = *host->hosts->webview(spec.account);
  ASSERT_NE(first, second);
  EXPECT_TRUE(heartbeat_from(service.url(""), second));
}

// The menu's shortcuts work in a detached window too, and Ctrl+R there
// reloads the window's own account, which is never the active one.
TEST_F(ServicePages, CtrlRInADetachedWindowReloadsThatAccount) {
  RunningActor running(*host);
  auto spec = host->spec("0123456789abcdef0123456789abcd01", service.url("/detached"), 15);
  auto made = running.create(spec, "Tach");
  ASSERT_TRUE(made) << made.error().text();
  auto detached =
      running.request(vardeko_core::sessions::Cmd{vardeko_core::sessions::cmd::Detach{spec.account}});
  ASSERT_TRUE(detached) << detached.error().text();

  auto loads = [&] {
    return std::count_if(service.requests.begin(), service.requests.end(),
                         [](const Request& r) { return r.path == "/detached"; });
  };
  GtkWidget* window = nullptr;
  ASSERT_TRUE(run_until([&] {
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
      if (std::string(gtk_widget_get_name(GTK_WIDGET(l->data))).starts_with("win-acct-")) {
        window = GTK_WIDGET(l->data);
      }
    }
    g_list_free(toplevels);
    const auto label = host->hosts->webview(spec.account);
    if (window == nullptr || !label) return false;
    const char* title = webkit_web_view_get_title(host->shell->view(*label));
    return title != nullptr && std::string_view(title) == "page /detached";
  }));
  ASSERT_EQ(loads(), 1);

  struct Clicks final : shell::menu::ClickSink {
    std::vector<std::string> ids;
    void clicked(std::string_view id) override { ids.emplace_back(id); }
    void standard(shell::menu::Standard which) override {
      ids.push_back("standard " + std::to_string(static_cast<int>(which)));
    }
  } clicks;
  shell::menu::set_click_sink(&clicks);
  for (auto [key, mods] : {std::pair{GDK_KEY_r, GDK_CONTROL_MASK}, {GDK_KEY_2, GDK_CONTROL_MASK},
                           {GDK_KEY_m, GDK_CONTROL_MASK}, {GDK_KEY_q, GDK_CONTROL_MASK}}) {
    EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(window), key, mods)) << key;
  }
  shell::menu::set_click_sink(nullptr);
  // Minimizing is the window's own; quitting and the rest are the
  // application's, as from the menu bar.
  EXPECT_EQ(clicks.ids,
            (std::vector<std::string>{
                "index-2", "standard " + std::to_string(static_cast<int>(shell::menu::Standard::Quit))}));
  EXPECT_TRUE(run_until([&] { return loads() == 2; })) << loads();

  host->hosts->destroy(spec.account);
}

TEST_F(ServicePages, DownloadsLandInTheFolderWithoutReplacingEarlierOnes) {
  fakes::LogCapture log;
  host->create(host->spec("d1", service.url("/start"), 6));
  ASSERT_TRUE(host->wait_title("d1", "page /start"));
  host->evaluate("d1", "location = '/file'");
  ASSERT_TRUE(run_until([&] { return log.count("download finished success=true") >= 1; }));
  host->evaluate("d1", "location = '/file'");
  ASSERT_TRUE(run_until([&] { return log.count("download finished success=true") >= 2; }));
  EXPECT_TRUE(fs::exists(host->downloads / "note.txt"));
  EXPECT_TRUE(fs::exists(host->downloads / "note (1).txt"));
  std::ifstream copy(host->downloads / "note (1).txt");
  std::string text((std::istreambuf_iterator<char>(copy)), {});
  EXPECT_EQ(text, "xin chao");

  // Names longer than the file system takes, and one of exactly its limit, are
  // cut to leave room for the engine's ".wkdownload" while the file comes in.
  host->evaluate("d1", "location = '/long?300'");
  ASSERT_TRUE(run_until([&] { return log.count("download finished success=true") >= 3; }));
  host->evaluate("d1", "location = '/long?255'");
  ASSERT_TRUE(run_until([&] { return log.count("download finished success=true") >= 4; }));
  const std::string cut = std::string(240, 'L') + ".txt";
  EXPECT_TRUE(fs::exists(host->downloads / cut));
  EXPECT_TRUE(fs::exists(host->downloads / (std::string(236, 'L') + " (1).txt")));
  EXPECT_EQ(log.count("download finished success=false"), 0u);
}

// Fifty frames download one name at once: each saved download is a file of its
// own with its own text, and a download that could not be saved says so —
// never a success without its file.
TEST_F(ServicePages, SimultaneousDownloadsOfOneNameEachGetAFile) {
  constexpr int kFrames = 50;
  fakes::LogCapture log;
  host->create(host->spec("d2", service.url("/many-frames?" + std::to_string(kFrames)), 40));
  ASSERT_TRUE(run_until([&] { return log.count("download finished") >= kFrames; },
                        std::chrono::seconds(60)))
      << log.count("download finished");
  run_for(std::chrono::milliseconds(200));
  EXPECT_EQ(log.count("download finished"), std::size_t{kFrames});
  EXPECT_EQ(log.count("download started") + log.count("download not saved"), std::size_t{kFrames});

  std::set<std::string> texts;
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(host->downloads)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.starts_with("many") && name.ends_with(".txt")) << name;
    std::ifstream in(entry.path());
    texts.insert(std::string((std::istreambuf_iterator<char>(in)), {}));
    ++files;
  }
  EXPECT_EQ(files, log.count("download finished success=true"));
  EXPECT_EQ(texts.size(), files) << "two downloads shared a file";
  EXPECT_FALSE(texts.contains("")) << "an empty file was left";
  EXPECT_EQ(log.count("download finished success=false"), log.count("download not saved"));
  host->hosts->destroy(AccountId("d2"));
}

// A plain file where the Downloads folder should be: the download is not
// saved, and nothing lands in the working folder or anywhere else.
TEST_F(ServicePages, WithoutADownloadsFolderNothingIsSaved) {
  fakes::LogCapture log;
  fs::remove_all(host->downloads);
  std::ofstream(host->downloads) << "not a folder";
  const fs::path work = host->root / "work";
  fs::create_directories(work);
  const fs::path before = fs::current_path();
  fs::current_path(work);
  host->create(host->spec("d3", service.url("/start"), 41));
  ASSERT_TRUE(host->wait_title("d3", "page /start"));
  host->evaluate("d3", "location = '/file'");
  ASSERT_TRUE(run_until([&] { return log.count("download finished") >= 1; }));
  run_for(std::chrono::milliseconds(200));
  fs::current_path(before);

  EXPECT_EQ(log.count("download finished success=false"), 1u);
  EXPECT_EQ(log.count("WARN vardeko_lib::webview_host: download not saved error="), 1u);
  EXPECT_EQ(log.count("download started"), 0u);
  EXPECT_TRUE(fs::is_empty(work));
  std::ifstream plain(host->downloads);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(plain)), {}), "not a folder");
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(host->root)) {
    left.insert(entry.path().filename().string());
  }
  EXPECT_EQ(left, (std::set<std::string>{"Downloads", "work"}));
  host->hosts->destroy(AccountId("d3"));
}

// A download that ends unsaved (here cancelled once its file was made)
// leaves nothing behind in the folder: neither its name nor its partial file.
TEST_F(ServicePages, AnUnsavedDownloadLeavesNothingBehind) {
  fakes::LogCapture log;
  host->create(host->spec("d4", service.url("/start"), 42));
  ASSERT_TRUE(host->wait_title("d4", "page /start"));
  auto label = host->hosts->webview(AccountId("d4"));
  ASSERT_TRUE(label);
  WebKitWebContext* context = webkit_web_view_get_context(host->shell->view(*label));
  auto cancel_when_written = +[](WebKitDownload* download, guint64, gpointer) {
    webkit_download_cancel(download);
  };
  auto on_started = +[](WebKitWebContext*, WebKitDownload* download, gpointer cancel) {
    g_signal_connect(download, "received-data", G_CALLBACK(cancel), nullptr);
  };
  const gulong watch = g_signal_connect(context, "download-started", G_CALLBACK(on_started),
                                        reinterpret_cast<gpointer>(cancel_when_written));
  host->evaluate("d4", "location = '/endless'");
  ASSERT_TRUE(run_until([&] { return log.count("download finished") >= 1; }));
  g_signal_handler_disconnect(context, watch);
  run_for(std::chrono::milliseconds(200));
  EXPECT_EQ(log.count("download started"), 1u);
  EXPECT_EQ(log.count("download finished success=false"), 1u);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(host->downloads)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_TRUE(left.empty()) << left.front();
  host->hosts->destroy(AccountId("d4"));
}

TEST_F(ServicePages, DestroyedAndFailedViewsStopReporting) {
  host->create(host->spec("x1", service.url("/chat"), 7));
  ASSERT_TRUE(host->wait_title("x1", "(3) Chat"));
  host->hosts->destroy(AccountId("x1"));
  EXPECT_EQ(host->hosts->webview(AccountId("x1")), std::nullopt);

  // Attached with no main window: the creation fails and leaves no view behind.
  GtkShellHooks broken;
  broken.data_folder = Harness::data_folder();
  broken.account_layer = [] { return static_cast<AccountLayer*>(nullptr); };
  GtkViewShell shell(std::move(broken));
  AccountLabels labels;
  ServiceWebviews hosts(shell, labels);
  auto created = hosts.create(host->spec("x2", service.url("/chat"), 8), [](Command) {});
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().detail, "main window missing");
  EXPECT_EQ(shell.view(*labels.get(AccountId("x2"))), nullptr);
}

// A page that allocates without end meets its process's memory limit (lowered
// here to keep the test light): that account ends as crashed, the others stay
// ready, and a reload brings it back.
TEST_F(ServicePages, ARunawayPageEndsAsACrashedAccountAndTheOthersGoOn) {
  struct Limit {
    Limit() { vardeko_platform::set_web_process_memory_limit_for_testing(384); }
    ~Limit() { vardeko_platform::set_web_process_memory_limit_for_testing(0); }
  } limit;
  Json accounts = Json::array();
  for (int n = 1; n <= 3; ++n) {
    const std::string digit = std::to_string(n);
    accounts.push_back({{"id", "r" + digit}, {"recipe", "custom"}, {"name", "R" + digit},
                        {"url", service.url("/runaway/" + digit)},
                        {"profile", "7" + digit + "7" + digit + "7" + digit + "7" + digit +
                                        "-0000-4000-8000-00000000000" + digit},
                        {"createdAt", 1}});
  }
  auto saved = vardeko_core::app::read_persisted(
      Json({{"version", 1}, {"accounts", {{"accounts", accounts}, {"purgeQueue", Json::array()}}}}));
  ASSERT_TRUE(saved) << saved.error();
  RunningActor running(*host, std::move(*saved));
  actor::Actor& actor = *running.actor;
  actor.inbox().send(vardeko_core::app::command::Boot{});

  using vardeko_core::sessions::Phase;
  auto phase = [&](const char* id) {
    auto phases = actor.snapshot().sessions.phases;
    auto it = phases.find(AccountId(id));
    return it == phases.end() ? Phase::Sleeping : it->second;
  };
  auto all_ready = [&] {
    return phase("r1") == Phase::Ready && phase("r2") == Phase::Ready && phase("r3") == Phase::Ready;
  };
  ASSERT_TRUE(run_until(all_ready, std::chrono::seconds(20)));

  // About 20 MB a second whatever the timers of a hidden page are held to,
  // and never more than 1 GiB in all, should the limit fail. The host looks
  // at the process every second, WebKit every 30 seconds.
  host->evaluate("r1",
                 "const kept = []; let last = Date.now(), total = 0;"
                 "setInterval(() => { const now = Date.now();"
                 "  let due = Math.min((now - last) * 20000, 64 << 20); last = now;"
                 "  for (; due > 0 && total < 1024 << 20; due -= 4 << 20, total += 4 << 20) {"
                 "    const block = new Uint8Array(4 << 20); block.fill(7); kept.push(block); } }, 50);");
  ASSERT_TRUE(run_until([&] { return phase("r1") == Phase::Crashed; }, std::chrono::seconds(75)));
  EXPECT_EQ(phase("r2"), Phase::Ready);
  EXPECT_EQ(phase("r3"), Phase::Ready);

  actor.inbox().send(vardeko_core::sessions::Cmd{vardeko_core::sessions::cmd::Reload{AccountId("r1")}});
  EXPECT_TRUE(run_until(all_ready, std::chrono::seconds(20)));

  for (const char* id : {"r1", "r2", "r3"}) host->hosts->destroy(AccountId(id));
}

// CPU time that a process has used, in seconds; 0 once it is gone.
double process_cpu_seconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const auto end_of_name = stat.rfind(')');
  if (end_of_name == std::string::npos) return 0;
  // After the name: state (field 3) … utime (14), stime (15).
  std::istringstream fields(stat.substr(end_of_name + 2));
  std::string field;
  double ticks = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n >= 14) ticks += std::stod(field);
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU time that the web processes below this process have used, in seconds.
double web_process_cpu_seconds() {
  double seconds = 0;
  for (int pid : vardeko_platform::descendant_web_processes()) seconds += process_cpu_seconds(pid);
  return seconds;
}

// A page stuck in a script loop never takes a reload. The core's reload (the
// user's, or the health watch's) ends its process, with no crash of the
// account's, and loads the page in a new one: the account is ready again and
// nothing is left spinning.
TEST_F(ServicePages, AReloadRecoversAPageStuckInALoop) {
  fakes::LogCapture log;
  Json account = {{"id", "b1"}, {"recipe", "custom"}, {"name", "B1"}, {"url", service.url("/busy")},
                  {"profile", "18181818-0000-4000-8000-000000000018"}, {"createdAt", 1}};
  auto saved = vardeko_core::app::read_persisted(Json(
      {{"version", 1},
       {"accounts", {{"accounts", Json::array({account})}, {"purgeQueue", Json::array()}}}}));
  ASSERT_TRUE(saved) << saved.error();
  RunningActor running(*host, std::move(*saved));
  actor::Actor& actor = *running.actor;
  actor.inbox().send(vardeko_core::app::command::Boot{});
  namespace sessions = vardeko_core::sessions;
  auto phase = [&] {
    auto phases = actor.snapshot().sessions.phases;
    auto it = phases.find(AccountId("b1"));
    return it == phases.end() ? sessions::Phase::Sleeping : it->second;
  };
  ASSERT_TRUE(run_until([&] { return phase() == sessions::Phase::Ready; }));
  const std::string label = *host->hosts->webview(AccountId("b1"));
  ASSERT_TRUE(hang("b1"));

  ASSERT_TRUE(running.request(sessions::Cmd{sessions::cmd::Reload{AccountId("b1")}}));
  EXPECT_EQ(phase(), sessions::Phase::Loading);
  // Crashed on the way would not pass for ready: a crashed account stays so
  // until it is reloaded.
  ASSERT_TRUE(run_until([&] { return phase() == sessions::Phase::Ready; }, std::chrono::seconds(40)))
      << static_cast<int>(phase());
  EXPECT_EQ(log.count("web process not responding, restarted webview=" + label), 1u);
  // A loop alone would use a whole core.
  run_for(std::chrono::milliseconds(500));
  const double before = web_process_cpu_seconds();
  run_for(std::chrono::seconds(2));
  EXPECT_LT(web_process_cpu_seconds() - before, 0.5);

  // A reload of the page, now answering, ends nothing.
  ASSERT_TRUE(running.request(sessions::Cmd{sessions::cmd::Reload{AccountId("b1")}}));
  ASSERT_TRUE(run_until([&] { return phase() == sessions::Phase::Ready; }));
  run_for(std::chrono::seconds(6));
  EXPECT_EQ(log.count("web process not responding"), 1u);
  EXPECT_EQ(phase(), sessions::Phase::Ready);
  host->hosts->destroy(AccountId("b1"));
}

// Runs `act` once from a main-loop timer, `ms` from now.
void run_later(guint ms, std::function<void()> act) {
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, ms,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(act)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Whether the engine's login dialog is open in the view.
bool login_dialog_open(WebKitWebView* view) {
  const GType type = g_type_from_name("WebKitAuthenticationDialog");
  if (type == 0) return false;
  std::pair<GType, bool> search{type, false};
  gtk_container_forall(
      GTK_CONTAINER(view),
      [](GtkWidget* child, gpointer data) {
        auto* s = static_cast<std::pair<GType, bool>*>(data);
        if (G_TYPE_CHECK_INSTANCE_TYPE(child, s->first)) s->second = true;
      },
      &search);
  return search.second;
}

// Stands in for the user in front of the dialogs that the engine shows in a
// view (the "leave this page?" prompt, alert, confirm, prompt): sees them where
// the user does, in the view, and answers with their own buttons. It holds the
// view, which may be destroyed before it.
class PageDialogs {
 public:
  explicit PageDialogs(WebKitWebView* view)
      : view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
        handler_(g_signal_connect(view, "script-dialog", G_CALLBACK(&PageDialogs::on_dialog),
                                  this)) {}
  ~PageDialogs() {
    // A view that was destroyed has let go of its handlers already.
    if (g_signal_handler_is_connected(view_, handler_)) g_signal_handler_disconnect(view_, handler_);
    g_object_unref(view_);
  }
  PageDialogs(const PageDialogs&) = delete;
  PageDialogs& operator=(const PageDialogs&) = delete;

  bool open() const { return dialog() != nullptr; }
  // How many the page asked for.
  int shown() const { return shown_; }
  // "Leave" or "OK" (the last button), else "Stay", "Cancel" or "Close" (the first).
  void answer(bool leave) {
    GtkWidget* open = dialog();
    ASSERT_NE(open, nullptr);
    std::vector<GtkWidget*> buttons;
    collect_buttons(open, buttons);
    ASSERT_FALSE(buttons.empty());
    gtk_button_clicked(GTK_BUTTON(leave ? buttons.back() : buttons.front()));
  }

 private:
  static gboolean on_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer self) {
    ++static_cast<PageDialogs*>(self)->shown_;
    return FALSE;
  }
  GtkWidget* dialog() const {
    const GType type = g_type_from_name("WebKitScriptDialogImpl");
    if (type == 0) return nullptr;
    std::pair<GType, GtkWidget*> found{type, nullptr};
    gtk_container_forall(
        GTK_CONTAINER(view_),
        [](GtkWidget* child, gpointer data) {
          auto* f = static_cast<std::pair<GType, GtkWidget*>*>(data);
          if (G_TYPE_CHECK_INSTANCE_TYPE(child, f->first)) f->second = child;
        },
        &found);
    return found.second;
  }
  static void collect_buttons(GtkWidget* widget, std::vector<GtkWidget*>& out) {
    if (GTK_IS_BUTTON(widget)) out.push_back(widget);
    if (GTK_IS_CONTAINER(widget)) {
      gtk_container_forall(
          GTK_CONTAINER(widget),
          [](GtkWidget* child, gpointer data) {
            collect_buttons(child, *static_cast<std::vector<GtkWidget*>*>(data));
          },
          &out);
    }
  }

  WebKitWebView* view_;  // our reference
  gulong handler_;
  int shown_ = 0;
};

// A page that asks before it is left (as a web IRC client does) holds a reload
// until the user answers: however long the prompt stays open, and whatever
// the page does after a "stay", nothing is ended and the page keeps its
// document; the answer "leave" reloads it.
TEST_F(ServicePages, AReloadWaitsForTheUserToAnswerTheLeavePrompt) {
  fakes::LogCapture log;
  host->create(host->spec("l1", service.url("/leave"), 41));
  const AccountId account("l1");
  WebKitWebView* view = host->shell->view(*host->hosts->webview(account));
  auto tokens = [&] {
    std::vector<std::string> out;
    for (const auto& title : host->titles("l1")) {
      if (title.starts_with("leave ") && !title.ends_with(" clicked")) out.push_back(title);
    }
    return out;
  };
  auto loads = [&] {
    return std::count_if(service.requests.begin(), service.requests.end(),
                         [](const Request& r) { return r.path == "/leave"; });
  };
  ASSERT_TRUE(run_until([&] { return !tokens().empty(); }));
  const std::string first = tokens().front();
  // The engine asks only on a page the user has acted on.
  host->click("l1");
  ASSERT_TRUE(host->wait_title("l1", first + " clicked"));
  PageDialogs prompts(view);
  auto untouched = [&] {
    EXPECT_EQ(log.count("not responding"), 0u);
    EXPECT_EQ(tokens(), std::vector<std::string>{first});
    EXPECT_EQ(loads(), 1);
  };

  // "Stay" at once, then the page busy for a while with the user clicking
  // at it: the engine finds it not answering, and then answering again.
  host->hosts->reload(account);
  ASSERT_TRUE(run_until([&] { return prompts.open(); }));
  prompts.answer(false);
  host->evaluate("l1",
                 "setTimeout(function () {"
                 "  for (var end = Date.now() + 8000; Date.now() < end;) {} }, 0);");
  run_for(std::chrono::milliseconds(300));
  host->click("l1");
  auto responsive = [&] { return webkit_web_view_get_is_web_process_responsive(view) != FALSE; };
  ASSERT_TRUE(run_until([&] { return !responsive() || log.count("not responding") > 0; }));
  ASSERT_TRUE(run_until(responsive));
  untouched();

  // The prompt left open, and a second reload asked meanwhile, which the
  // engine holds behind the prompt and counts as not answered.
  host->hosts->reload(account);
  ASSERT_TRUE(run_until([&] { return prompts.open(); }));
  run_for(std::chrono::seconds(6));
  // The engine does not count the user's reading against the page.
  EXPECT_TRUE(responsive());
  host->hosts->reload(account);
  run_for(std::chrono::seconds(6));
  untouched();

  // "Leave": the page loads again; the reload held behind the prompt asks
  // again, and is answered the same.
  prompts.answer(true);
  ASSERT_TRUE(run_until([&] {
    if (prompts.open()) prompts.answer(true);
    return tokens().size() == 2 && loads() >= 2;
  }));
  EXPECT_LE(prompts.shown(), 3);
  EXPECT_EQ(log.count("not responding"), 0u);
  host->hosts->destroy(account);
}

// A reload of a page that is busy for a few seconds or waits on the user ends
// nothing: the page finishes what it does, or the user answers, and then the
// reload goes on. Only a page that still does not answer at the end of the
// guard's watch is ended, by the first reload, and loaded anew; so is a page
// that hangs beside a login dialog, which is no wait of the page's own, and
// one that answers only after a long task and then hangs before any load. A
// page the user kept with "Stay" is ready again within a second or two, and a
// hang after it is recovered by one reload.
TEST_F(ServicePages, AReloadWhileThePageIsBusyOrWaitingOnTheUser) {
  enum class Waits { Nothing, LeavePrompt, Dialog, Print, PopupDialog, Login };
  struct Row {
    std::string name;
    // What the page is doing when the reload comes, 1 s after the page
    // tells that it has begun (begun).
    std::string work;
    Waits waits;
    bool ended;
    // The page hangs only once it has taken the reload.
    bool hangs_on_reload = false;
  };
  auto busy = [](int ms) {
    return "for (var end = Date.now() + " + std::to_string(ms) + "; Date.now() < end;) {}";
  };
  const std::string begun(kBegun);
  const std::vector<Row> rows = {
      {"asking whether to leave", "", Waits::LeavePrompt, false},
      {"showing an alert", begun + "alert('x');", Waits::Dialog, false},
      {"asking to confirm", begun + "confirm('x');", Waits::Dialog, false},
      {"in its print dialog", begun + "print();", Waits::Print, false},
      // A popup runs in its opener's process.
      {"waiting on its popup's alert", "", Waits::PopupDialog, false},
      {"busy for 5 s", begun + busy(5000), Waits::Nothing, false},
      // Busy until 10.5 s after the reload, past the guard's watch: it answers
      // the guard's question after its task, and only then goes on.
      {"busy past the watch, then taking the reload", begun + busy(11500), Waits::Nothing, false},
      {"busy past the watch, then stuck in its leave handler",
       "addEventListener('beforeunload', function () { for (;;) {} });" + begun + busy(11500),
       Waits::Nothing, true, true},
      {"busy past the watch, then stuck in a timer it queued",
       "setTimeout(function () { for (;;) {} }, 0);" + begun + busy(11500), Waits::Nothing, true,
       true},
      {"stuck in a loop", begun + "for (;;) {}", Waits::Nothing, true},
      // The load starts, and the old page hangs before the new one commits.
      {"stuck in its unload handler",
       "addEventListener('unload', function () { for (;;) {} });" + begun, Waits::Nothing, true,
       true},
      {"stuck in its pagehide handler",
       "addEventListener('pagehide', function () { for (;;) {} });" + begun, Waits::Nothing, true,
       true},
      {"busy for 2 s, then stuck in a timer it queued",
       "setTimeout(function () { for (;;) {} }, 0);" + begun + busy(2000), Waits::Nothing, true,
       true},
      // The reload is taken, and the engine hears nothing of the page since:
      // it still reads the process as answering.
      {"stuck in its leave handler",
       "addEventListener('beforeunload', function () { for (;;) {} });" + begun, Waits::Nothing,
       true, true},
      {"stuck in a loop once its alert is answered",
       begun + "alert('x'); setTimeout(function () { for (;;) {} }, 0);", Waits::Dialog, true,
       true},
      // Its request asked for a login; the engine's dialog for it is open.
      {"stuck in a loop behind a login dialog",
       "fetch('/login').catch(function () {});"
       "setTimeout(function () {" +
           begun + " for (;;) {} }, 200);",
       Waits::Login, true},
  };
  // Long past the engine's first guess, 3 s after the reload.
  constexpr auto kUserReads = std::chrono::seconds(12);
  fakes::LogCapture log;
  auto tokens = [&](const std::string& id, const std::string& prefix) {
    return host->tokens(id, prefix);
  };
  // The reload comes from a timer: a print dialog runs its own loop, and only
  // timers run while it is open.
  auto reload_in = [&](const AccountId& account, guint ms) {
    run_later(ms, [hosts = host->hosts.get(), account] { hosts->reload(account); });
  };

  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string id = "g" + std::to_string(++n);
    const bool asks = row.waits == Waits::LeavePrompt;
    const std::string prefix = asks ? "leave " : "work ";
    host->create(host->spec(id, service.url(asks ? "/leave" : "/work"), static_cast<std::uint8_t>(50 + n)));
    const AccountId account(id);
    const std::string label = *host->hosts->webview(account);
    ASSERT_TRUE(run_until([&] { return !tokens(id, prefix).empty(); }));
    const std::string first = tokens(id, prefix).front();
    const std::string token = first.substr(prefix.size());
    PageDialogs dialogs(host->shell->view(label));
    PrintDialogs printer(GTK_WINDOW(host->window));
    printer.hold_for(kUserReads);
    std::unique_ptr<PageDialogs> popup_dialogs;
    const auto finished_before = host->loads_finished(id);
    if (asks) {
      // The engine asks only on a page the user has acted on.
      host->click(id);
      ASSERT_TRUE(host->wait_title(id, first + " clicked"));
    } else if (row.waits == Waits::PopupDialog) {
      host->click(id);
      WebKitWebView* popup = nullptr;
      ASSERT_TRUE(run_until([&] { return (popup = popup_view(id)) != nullptr; }));
      popup_dialogs = std::make_unique<PageDialogs>(popup);
      ASSERT_TRUE(run_until([&] { return popup_dialogs->open(); }));
    } else {
      service.heard = [&reload_in, account](const std::string& path) {
        if (path == "/begun") reload_in(account, 1000);
      };
      host->evaluate(id, "setTimeout(function () {" + row.work +
                             " document.title = 'done ' + token; }, 0);");
    }
    if (row.waits == Waits::Login) {
      ASSERT_TRUE(run_until([&] { return login_dialog_open(host->shell->view(label)); }));
    }
    if (row.work.empty()) reload_in(account, 1000);
    if (row.waits == Waits::LeavePrompt || row.waits == Waits::Dialog) {
      ASSERT_TRUE(run_until([&] { return dialogs.open(); }));
      run_for(kUserReads);
      ASSERT_TRUE(dialogs.open());
      dialogs.answer(asks);  // "Leave"; "Close" or "Cancel"
    }
    if (popup_dialogs) {
      run_for(kUserReads + std::chrono::seconds(1));
      ASSERT_TRUE(popup_dialogs->open());
      popup_dialogs->answer(false);
    }
    EXPECT_TRUE(run_until([&] { return tokens(id, prefix).size() == 2; }, std::chrono::seconds(40)));
    EXPECT_EQ(log.count("web process not responding, restarted webview=" + label), row.ended ? 1u : 0u);
    // Only the new page's load finished: the account was never shown loaded
    // over the old page that hung.
    EXPECT_EQ(host->loads_finished(id), finished_before + 1);
    if (!asks && !popup_dialogs && row.waits != Waits::Login && !row.hangs_on_reload) {
      EXPECT_EQ(host->saw_title(id, "done " + token), !row.ended);
    }
    if (row.waits == Waits::Print) {
      EXPECT_EQ(printer.answered, 1);
    }
    service.heard = nullptr;
    host->hosts->destroy(account);
  }

  // "Stay": the page stays as it was, and the account leaves its loading
  // mark once no load has followed the answer; then the page hangs, and one
  // reload brings it back.
  const AccountId account("g0");
  host->create(host->spec("g0", service.url("/leave"), 49));
  const std::string label = *host->hosts->webview(account);
  ASSERT_TRUE(run_until([&] { return !tokens("g0", "leave ").empty(); }));
  const std::string first = tokens("g0", "leave ").front();
  host->click("g0");
  ASSERT_TRUE(host->wait_title("g0", first + " clicked"));
  auto finished = [&] { return host->loads_finished("g0"); };
  const auto loaded = finished();
  PageDialogs dialogs(host->shell->view(label));
  host->hosts->reload(account);
  ASSERT_TRUE(run_until([&] { return dialogs.open(); }));
  run_for(std::chrono::seconds(1));
  dialogs.answer(false);
  EXPECT_TRUE(run_until([&] { return finished() == loaded + 1; }, std::chrono::seconds(3)));
  EXPECT_EQ(tokens("g0", "leave ").size(), 1u);
  ASSERT_TRUE(hang("g0"));
  host->hosts->reload(account);
  EXPECT_TRUE(run_until([&] { return tokens("g0", "leave ").size() == 2; }, std::chrono::seconds(30)));
  EXPECT_EQ(log.count("web process not responding, restarted webview=" + label), 1u);
  host->hosts->destroy(account);
  // The engine's dialogs that this release shows are all known here.
  EXPECT_EQ(log.count("unknown page dialog"), 0u);
}

// The web process that serves a page made since `before`: the one that has
// used the most time (a view's first process; the engine may start others).
int page_process(const std::set<int>& before) {
  int found = 0;
  double most = -1;
  for (int pid : vardeko_platform::descendant_web_processes()) {
    if (before.contains(pid)) continue;
    const double used = process_cpu_seconds(pid);
    if (used > most) {
      most = used;
      found = pid;
    }
  }
  return found;
}

// An assistive technology on the session's accessibility bus, as a screen
// reader is: it asks the applications for their object events, so that
// GTK's accessibility layer reads the widgets it reports on as they change
// and go. Needs a session whose applications publish their accessibility
// (tests/session/run.sh --desktop).
class ScreenReader {
 public:
  ScreenReader() {
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (session == nullptr) return;
    GVariant* address = g_dbus_connection_call_sync(
        session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    g_object_unref(session);
    if (address == nullptr) return;
    const char* where = nullptr;
    g_variant_get(address, "(&s)", &where);
    bus_ = g_dbus_connection_new_for_address_sync(
        where,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_variant_unref(address);
    if (bus_ == nullptr) return;
    GVariant* registered = g_dbus_connection_call_sync(
        bus_, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
        "RegisterEvent", g_variant_new("(s)", "object:"), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, nullptr);
    listening_ = registered != nullptr;
    if (registered != nullptr) g_variant_unref(registered);
  }
  ~ScreenReader() {
    if (bus_ != nullptr) {
      g_dbus_connection_close_sync(bus_, nullptr, nullptr);
      g_object_unref(bus_);
    }
  }
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  bool listening() const { return listening_; }

 private:
  GDBusConnection* bus_ = nullptr;
  bool listening_ = false;
};

// The criticals that GTK logs while it lives.
class GtkCriticals {
 public:
  GtkCriticals()
      : handler_(g_log_set_handler(
            "Gtk", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
            &GtkCriticals::on_critical, this)) {}
  ~GtkCriticals() { g_log_remove_handler("Gtk", handler_); }
  GtkCriticals(const GtkCriticals&) = delete;
  GtkCriticals& operator=(const GtkCriticals&) = delete;

  std::vector<std::string> messages;

 private:
  static void on_critical(const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
    static_cast<GtkCriticals*>(self)->messages.emplace_back(message ? message : "");
  }
  guint handler_;
};

// A page's process that ends (a crash, or the memory watch at its limit) takes
// with it what waited on it. A reload it had not taken leaves the account
// crashed, with nothing loaded: no verdict of the reload's shows it as ready,
// also when its leave prompt was open. A dialog it had open is closed with
// it, the engine's login dialog too, with no critical of GTK's while an
// assistive technology listens; it holds no later reload: the crashed
// account's reload brings the page back, and a hang of the new page is ended
// by one reload.
TEST_F(ServicePages, AReloadMeetsAnEndedProcess) {
  enum class Waits { Nothing, Dialog, Print, LeavePrompt, Login };
  struct Row {
    std::string name;
    std::string work;                    // what the page is doing when its process ends
    Waits waits;
    std::optional<double> after_reload;  // seconds from a reload to the end, if one is asked
  };
  const std::vector<Row> rows = {
      {"ended 1 s after a reload of a busy page", "for (;;) {}", Waits::Nothing, 1.0},
      {"ended 5 s after a reload of a busy page", "for (;;) {}", Waits::Nothing, 5.0},
      {"ended with an alert open", "alert('x');", Waits::Dialog, std::nullopt},
      {"ended with its print dialog open", "print();", Waits::Print, std::nullopt},
      {"ended with the leave prompt of a reload open", "", Waits::LeavePrompt, 1.5},
      {"ended with a login dialog open", "fetch('/login').catch(function () {});", Waits::Login,
       std::nullopt},
  };
  ScreenReader reader;
  ASSERT_TRUE(reader.listening())
      << "no accessibility bus: run through tests/session/run.sh --desktop";
  fakes::LogCapture log;
  auto tokens = [&](const std::string& id, const std::string& prefix) {
    return host->tokens(id, prefix);
  };
  namespace sessions = vardeko_core::sessions;

  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string id = "e" + std::to_string(++n);
    const AccountId account(id);
    const bool asks = row.waits == Waits::LeavePrompt;
    const std::string prefix = asks ? "leave " : "work ";
    const auto others = vardeko_platform::descendant_web_processes();
    host->create(host->spec(id, service.url(asks ? "/leave" : "/work"),
                            static_cast<std::uint8_t>(80 + n)));
    const std::string label = *host->hosts->webview(account);
    WebKitWebView* view = host->shell->view(label);
    ASSERT_TRUE(run_until([&] { return !tokens(id, prefix).empty(); }));
    const int pid = page_process({others.begin(), others.end()});
    ASSERT_GT(pid, 0);
    PageDialogs dialogs(view);
    PrintDialogs printer(GTK_WINDOW(host->window));
    // The user, should the dialog stay: long after the host would have closed it.
    printer.hold_for(std::chrono::seconds(20));
    if (asks) {
      // The engine asks only on a page the user has acted on.
      host->click(id);
      ASSERT_TRUE(host->wait_title(id, tokens(id, prefix).front() + " clicked"));
    } else {
      const auto begun = requests_for("/begun");
      host->evaluate(id, "setTimeout(function () {" + std::string(kBegun) + row.work + "}, 0);");
      // The reload meets the page at its work.
      if (row.after_reload) {
        ASSERT_TRUE(run_until([&] { return requests_for("/begun") > begun; }));
      }
    }
    if (row.waits == Waits::Dialog) {
      ASSERT_TRUE(run_until([&] { return dialogs.open(); }));
    }
    if (row.waits == Waits::Login) {
      ASSERT_TRUE(run_until([&] { return login_dialog_open(view); }));
    }
    GtkCriticals criticals;
    guint end_in = 1500;
    if (row.after_reload) {
      // From timers: a print dialog runs its own loop, and only timers run
      // while it is open.
      run_later(300, [hosts = host->hosts.get(), account] { hosts->reload(account); });
      end_in = 300 + static_cast<guint>(*row.after_reload * 1000);
    }
    run_later(end_in, [pid] { kill(pid, SIGKILL); });
    ASSERT_TRUE(run_until([&] { return host->posted<sessions::cmd::Terminated>(id) == 1; },
                          std::chrono::seconds(30)));
    const auto finished = host->loads_finished(id);
    if (row.after_reload) {
      // Past the guard's watch of the reload.
      run_for(std::chrono::milliseconds(300 + 11'000 - end_in));
      EXPECT_EQ(host->loads_finished(id), finished);
      EXPECT_EQ(log.count("web process not responding, restarted webview=" + label), 0u);
    }
    EXPECT_TRUE(run_until([&] { return !printer.open(); }));
    EXPECT_FALSE(dialogs.open());
    EXPECT_FALSE(login_dialog_open(view));
    EXPECT_EQ(dialogs.shown(), row.waits == Waits::Dialog || asks ? 1 : 0);
    EXPECT_EQ(printer.answered, 0);
    EXPECT_EQ(criticals.messages, std::vector<std::string>{});

    // The crashed account's reload: the page in a new process.
    host->hosts->reload(account);
    ASSERT_TRUE(run_until([&] { return tokens(id, prefix).size() == 2; }));
    EXPECT_TRUE(run_until([&] { return host->loads_finished(id) > finished; }));
    // The new page hangs, and one reload ends it.
    ASSERT_TRUE(hang(id));
    host->hosts->reload(account);
    EXPECT_TRUE(run_until([&] { return tokens(id, prefix).size() == 3; }, std::chrono::seconds(30)));
    EXPECT_EQ(log.count("web process not responding, restarted webview=" + label), 1u);
    EXPECT_EQ(host->posted<sessions::cmd::Terminated>(id), 1u);
    host->hosts->destroy(account);
  }
}

// The first widget at or below `root`, internal children included, that
// `match` takes.
GtkWidget* find_widget(GtkWidget* root, const std::function<bool(GtkWidget*)>& match) {
  if (match(root)) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  struct Search {
    const std::function<bool(GtkWidget*)>* match;
    GtkWidget* found;
  } search{&match, nullptr};
  gtk_container_forall(
      GTK_CONTAINER(root),
      [](GtkWidget* child, gpointer data) {
        auto* s = static_cast<Search*>(data);
        if (s->found == nullptr) s->found = find_widget(child, *s->match);
      },
      &search);
  return search.found;
}

// The newest of the engine's dialogs in the view: the only one it lists.
GtkWidget* newest_dialog(WebKitWebView* view) {
  GtkWidget* newest = nullptr;
  gtk_container_forall(
      GTK_CONTAINER(view),
      [](GtkWidget* child, gpointer data) {
        if (!GTK_IS_TEXT_VIEW(child)) *static_cast<GtkWidget**>(data) = child;
      },
      &newest);
  return newest;
}

// A click of the button (the left one unless said) through the X server at
// a point of the screen, as the user's pointer makes one: the display finds
// the window under it.
void click_at(GdkPoint point, unsigned button = 1) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XTestFakeMotionEvent(display, -1, point.x, point.y, 0);
  XSync(display, False);
  run_for(std::chrono::milliseconds(100));
  XTestFakeButtonEvent(display, button, True, 0);
  XTestFakeButtonEvent(display, button, False, 0);
  XSync(display, False);
  XCloseDisplay(display);
}

// Where a point of the widget (from its top left corner) is on the screen.
GdkPoint on_screen(GtkWidget* widget, int x, int y) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  int in_top_x = 0, in_top_y = 0, origin_x = 0, origin_y = 0;
  EXPECT_TRUE(gtk_widget_translate_coordinates(widget, top, x, y, &in_top_x, &in_top_y));
  gdk_window_get_origin(gtk_widget_get_window(top), &origin_x, &origin_y);
  return GdkPoint{origin_x + in_top_x, origin_y + in_top_y};
}

// A click at a point of the widget (from its top left corner), through the X server.
void click_on_screen(GtkWidget* widget, int x, int y) { click_at(on_screen(widget, x, y)); }

// A click of the left button in the middle of the widget, as the user's,
// through the X server.
void click_through_display(GtkWidget* widget) {
  click_on_screen(widget, gtk_widget_get_allocated_width(widget) / 2,
                  gtk_widget_get_allocated_height(widget) / 2);
}

// The engine lists only its newest dialog among a view's children; the one
// under it is alive all the same. An alert under the login dialog of a
// request the page made before it holds a reload as an alert alone does; and
// when the page's process ends, both dialogs go with it, whichever came
// first: none is left over the page loaded anew, taking the user's clicks.
// Once the login dialog is answered, the alert left under it holds nothing:
// nobody can answer it.
TEST_F(ServicePages, AReloadMeetsStackedDialogs) {
  struct Row {
    std::string name;
    bool alert_first;
    // The user answers the login dialog over the alert, which the engine
    // then no longer shows: nobody can answer it, and the page waits in it
    // for good. Else the page's process ends with both open.
    bool login_answered = false;
    // The account is removed with both open.
    bool removed = false;
  };
  const std::vector<Row> rows = {{"an alert under a login dialog", true},
                                 {"a login dialog under an alert", false},
                                 {"an alert left under an answered login dialog", true, true},
                                 {"both open when the account is removed", true, false, true}};
  fakes::LogCapture log;
  using Held = std::unique_ptr<GtkWidget, void (*)(gpointer)>;
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The engine keeps a login for its host and port: a server of the row's own.
    Service site;
    const std::string id = "s" + std::to_string(++n);
    const AccountId account(id);
    host->create(host->spec(id, site.url("/plain"), static_cast<std::uint8_t>(120 + n)));
    const std::string label = *host->hosts->webview(account);
    WebKitWebView* view = host->shell->view(label);
    ASSERT_TRUE(run_until([&] { return !host->tokens(id, "plain ").empty(); }));
    std::vector<Held> opened;  // in the order they came
    auto comes = [&](std::string_view type) {
      GtkWidget* dialog = nullptr;
      ASSERT_TRUE(run_until([&] {
        dialog = newest_dialog(view);
        return dialog != nullptr && G_OBJECT_TYPE_NAME(dialog) == type;
      })) << type;
      opened.emplace_back(GTK_WIDGET(g_object_ref(dialog)), g_object_unref);
    };
    const std::string alert = "setTimeout(function () { alert('x'); }, 0);";
    if (row.alert_first) {
      // The server answers the page's request with its challenge only once the
      // alert is open.
      host->evaluate(id, "fetch('/login-late').catch(function () {});" + alert);
      comes("WebKitScriptDialogImpl");
      ASSERT_TRUE(run_until([&] {
        return std::ranges::any_of(site.requests, [](const Request& r) { return r.path == "/login-late"; });
      }));
      site.answer_held();
      comes("WebKitAuthenticationDialog");
    } else {
      host->evaluate(id, "fetch('/login').catch(function () {});");
      comes("WebKitAuthenticationDialog");
      host->evaluate(id, alert);
      comes("WebKitScriptDialogImpl");
    }
    if (row.removed) {
      host->hosts->destroy(account);
      for (const auto& dialog : opened) {
        EXPECT_TRUE(run_until([&] { return gtk_widget_get_parent(dialog.get()) == nullptr; }))
            << G_OBJECT_TYPE_NAME(dialog.get());
      }
      continue;
    }

    // The user still reads the alert, long past the guard's watch.
    host->hosts->reload(account);
    run_for(std::chrono::seconds(16));
    EXPECT_EQ(log.count("not responding, restarted webview=" + label), 0u);
    for (const auto& dialog : opened) EXPECT_EQ(gtk_widget_get_parent(dialog.get()), GTK_WIDGET(view));

    if (row.login_answered) {
      // Its first button: Cancel. The reload goes on, and ends the process.
      GtkWidget* cancel = find_widget(opened.back().get(), [](GtkWidget* w) {
        return GTK_IS_BUTTON(w) && !GTK_IS_TOGGLE_BUTTON(w);
      });
      ASSERT_NE(cancel, nullptr);
      gtk_button_clicked(GTK_BUTTON(cancel));
      EXPECT_TRUE(run_until([&] { return log.count("not responding, restarted webview=" + label) == 1; },
                            std::chrono::seconds(20)));
    } else {
      webkit_web_view_terminate_web_process(view);
    }
    for (const auto& dialog : opened) {
      EXPECT_TRUE(run_until([&] { return gtk_widget_get_parent(dialog.get()) == nullptr; }))
          << G_OBJECT_TYPE_NAME(dialog.get());
    }
    if (!row.login_answered) host->hosts->reload(account);
    ASSERT_TRUE(run_until([&] { return host->tokens(id, "plain ").size() == 2; }));
    run_for(std::chrono::milliseconds(300));
    click_through_display(GTK_WIDGET(view));
    EXPECT_TRUE(host->wait_title(id, host->tokens(id, "plain ").back() + " clicked"));
    host->hosts->destroy(account);
  }
}

// The print dialog that is open when its view goes (the account removed, or a
// popup closed with its account) is answered with Cancel before the view goes:
// the engine's "Print" for a view that is gone takes the program down.
TEST_F(ServicePages, APrintDialogWhoseViewGoesIsCancelledFirst) {
  // All of it from a timer: the dialog runs its own loop while it is open.
  struct Scene {
    ServiceWebviews* hosts;
    AccountId account;
    bool removed = false, done = false, left_open = false;
    gint64 removed_at = 0;
  };
  auto open_print_dialog = []() -> GtkDialog* {
    const GType type = g_type_from_name("GtkPrintUnixDialog");
    GtkDialog* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
      if (type != 0 && G_TYPE_CHECK_INSTANCE_TYPE(l->data, type) &&
          gtk_widget_get_visible(GTK_WIDGET(l->data))) {
        found = GTK_DIALOG(l->data);
      }
    }
    g_list_free(toplevels);
    return found;
  };
  static GtkDialog* (*find)() = +open_print_dialog;
  const struct {
    const char* name;
    const char* path;
    bool from_popup;
  } cases[] = {{"the account's own view", "/print-me", false},
               {"a popup of the account", "/printer", true}};
  std::uint8_t profile = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = c.from_popup ? "p2" : "p1";
    host->create(host->spec(id, service.url(c.path), profile++));
    ASSERT_TRUE(run_until([&] { return !host->titles(id).empty(); }));
    Scene scene{host->hosts.get(), AccountId(id)};
    // Soon after the dialog shows: sooner than the host itself looks for it.
    const guint source = g_timeout_add(10, [](gpointer data) -> gboolean {
      auto* s = static_cast<Scene*>(data);
      GtkDialog* dialog = find();
      if (!s->removed) {
        if (dialog == nullptr) return G_SOURCE_CONTINUE;
        s->hosts->destroy(s->account);
        s->removed = true;
        s->removed_at = g_get_monotonic_time();
        return G_SOURCE_CONTINUE;
      }
      if (g_get_monotonic_time() - s->removed_at < 500'000) return G_SOURCE_CONTINUE;
      // The user presses "Print" on what is still there.
      if (dialog != nullptr) {
        s->left_open = true;
        gtk_dialog_response(dialog, GTK_RESPONSE_OK);
      }
      s->done = true;
      return G_SOURCE_REMOVE;
    }, &scene);
    if (c.from_popup) host->click(id);
    const bool done = run_until([&] { return scene.done; }, std::chrono::seconds(30));
    if (!done) g_source_remove(source);
    ASSERT_TRUE(done);
    EXPECT_FALSE(scene.left_open);
    run_for(std::chrono::milliseconds(500));
  }
}

// A messenger's page rings for a message without a press of the user's, in
// the account on screen and in one the user is not looking at.
TEST_F(ServicePages, PagesPlayTheirSoundsWithoutAPress) {
  auto shown = host->spec("s1", service.url("/sound"), 70);
  auto hidden = host->spec("s2", service.url("/sound"), 71);
  hidden.visible = false;
  host->create(shown);
  host->create(hidden);
  for (const char* id : {"s1", "s2"}) {
    EXPECT_TRUE(run_until([&] { return host->saw_title(id, "played"); }, std::chrono::seconds(20)))
        << id << ": " << (host->titles(id).empty() ? "" : host->titles(id).back());
    host->hosts->destroy(AccountId(id));
  }
}

// A reload asked while the account's first load waits on a server that holds
// its answer asks the server again, as a browser does, and the page arrives
// when the server answers; a reload of a view whose first load ended without a
// page loads the account's address.
TEST_F(ServicePages, AReloadBeforeTheFirstPageLoadsTheAccountsAddress) {
  fakes::LogCapture log;
  auto asked = [&] {
    return std::count_if(service.requests.begin(), service.requests.end(),
                         [](const Request& r) { return r.path == "/slow"; });
  };
  auto finished = [&](const std::string& id) { return host->loads_finished(id); };

  host->create(host->spec("w1", service.url("/slow"), 42));
  ASSERT_TRUE(run_until([&] { return asked() == 1; }));
  run_for(std::chrono::seconds(2));
  host->hosts->reload(AccountId("w1"));
  ASSERT_TRUE(run_until([&] { return asked() == 2; }));
  run_for(std::chrono::seconds(10));
  EXPECT_EQ(asked(), 2);
  service.answer_held();
  ASSERT_TRUE(host->wait_title("w1", "page /slow"));
  EXPECT_TRUE(run_until([&] { return finished("w1") >= 1; }));
  host->hosts->destroy(AccountId("w1"));

  const auto before = asked();
  host->create(host->spec("w2", service.url("/slow"), 43));
  ASSERT_TRUE(run_until([&] { return asked() == before + 1; }));
  WebKitWebView* view = host->shell->view(*host->hosts->webview(AccountId("w2")));
  webkit_web_view_stop_loading(view);
  ASSERT_TRUE(run_until([&] { return !webkit_web_view_is_loading(view); }));
  host->hosts->reload(AccountId("w2"));
  ASSERT_TRUE(run_until([&] { return asked() == before + 2; }));
  service.answer_held();
  ASSERT_TRUE(host->wait_title("w2", "page /slow"));
  EXPECT_EQ(log.count("not responding"), 0u);
  host->hosts->destroy(AccountId("w2"));
}

// A page that allocates fast is ended by the host's own watch within about a
// second of passing its process's limit (lowered here), long before WebKit's
// 30-second check, and the view reports the end as a crash.
TEST_F(ServicePages, AFastAllocatorIsEndedNearTheLimit) {
  struct Limit {
    Limit() { vardeko_platform::set_web_process_memory_limit_for_testing(320); }
    ~Limit() { vardeko_platform::set_web_process_memory_limit_for_testing(0); }
  } limit;
  struct Ended {
    Ended() {
      vardeko_platform::set_log_sink([this](vardeko_platform::LogLevel, std::string_view message,
                                            const std::vector<vardeko_platform::LogField>& fields) {
        if (message != "web process ended past its memory limit") return;
        for (const auto& [name, value] : fields) {
          if (name == "held_mib") held_mib.store(std::stoi(value));
        }
      });
    }
    ~Ended() { vardeko_platform::set_log_sink(nullptr); }
    std::atomic<int> held_mib{0};
  } ended;
  host->create(host->spec("m1", service.url("/alloc"), 19));
  ASSERT_TRUE(host->wait_title("m1", "page /alloc"));

  // About 200 MB a second, never more than 1.5 GiB in all should the limit
  // fail.
  const auto start = std::chrono::steady_clock::now();
  host->evaluate("m1",
                 "const kept = []; let last = Date.now(), total = 0;"
                 "setInterval(() => { const now = Date.now();"
                 "  let due = Math.min((now - last) * 200000, 64 << 20); last = now;"
                 "  for (; due > 0 && total < 1536 << 20; due -= 1 << 20, total += 1 << 20) {"
                 "    const block = new Uint8Array(1 << 20); block.fill(7); kept.push(block); } }, 10);");
  auto crashed = [&] {
    for (const auto& c : host->commands) {
      const auto* s = std::get_if<vardeko_core::sessions::Cmd>(&c);
      if (s && std::holds_alternative<vardeko_core::sessions::cmd::Terminated>(*s)) return true;
    }
    return false;
  };
  ASSERT_TRUE(run_until(crashed, std::chrono::seconds(25)));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GT(ended.held_mib.load(), 320);
  // A second of allocation past the limit, three on a loaded machine; with
  // WebKit's check alone the page would reach its 1.5 GiB.
  EXPECT_LT(ended.held_mib.load(), 320 + 600);
  EXPECT_LT(took, std::chrono::seconds(20));
  host->hosts->destroy(AccountId("m1"));
}

// Writes a proxy's configuration, starts it and stops it at the end.
class Proxy {
 public:
  Proxy(const std::string& program, std::vector<std::string> args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &pid_,
                       &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
    }
  }
  ~Proxy() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      g_spawn_close_pid(pid_);
    }
  }

 private:
  GPid pid_ = 0;
};

int free_port() {
  GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  g_socket_bind(socket, address, TRUE, nullptr);
  GSocketAddress* bound = g_socket_get_local_address(socket, nullptr);
  int port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);
  g_object_unref(address);
  g_object_unref(loopback);
  g_object_unref(socket);
  return port;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

bool listening(int port) {
  GSocketClient* client = g_socket_client_new();
  GSocketConnection* connection =
      g_socket_client_connect_to_host(client, "127.0.0.1", port, nullptr, nullptr);
  if (connection) g_object_unref(connection);
  g_object_unref(client);
  return connection != nullptr;
}

// A reload to a server that is slow to answer: the old page's process
// answers the guard round after round, so nothing is ended, and the load the
// page is waiting for is not asked for again.
TEST_F(ServicePages, ASlowServerUnderAReloadEndsNothingAndIsAskedOnce) {
  fakes::LogCapture log;
  auto asked = [&] {
    return std::count_if(service.requests.begin(), service.requests.end(),
                         [](const Request& r) { return r.path == "/slow"; });
  };
  host->create(host->spec("k1", service.url("/slow"), 44));
  ASSERT_TRUE(run_until([&] { return asked() == 1; }));
  service.answer_held();
  ASSERT_TRUE(run_until([&] { return host->loads_finished("k1") == 1; }));
  host->hosts->reload(AccountId("k1"));
  ASSERT_TRUE(run_until([&] { return asked() == 2; }));
  // Two whole rounds of the watch.
  run_for(std::chrono::seconds(25));
  EXPECT_EQ(asked(), 2);
  EXPECT_EQ(log.count("not responding"), 0u);
  EXPECT_EQ(host->loads_finished("k1"), 1u);
  service.answer_held();
  EXPECT_TRUE(run_until([&] { return host->loads_finished("k1") == 2; }));
  EXPECT_EQ(asked(), 2);
  host->hosts->destroy(AccountId("k1"));
}

// A page that leaves by itself (its script sets its address, the user clicks
// one of its links) hangs as under a reload when its old document loops in
// its pagehide handler: the new page never comes in. Its process is ended,
// with no crash of the account's, and the page it was going to loads in a new
// one, once. One whose new page is only slow to come (a slow server) ends
// nothing, and is asked for once.
TEST_F(ServicePages, APagesOwnNavigationThatHangsIsRecoveredAndASlowOneIsLeftAlone) {
  enum class Leaves { ByAddress, ByLink };
  struct Row {
    std::string name;
    Leaves leaves;
    std::string target;  // where it goes: /inside (the link's), or /slow
    bool hangs;          // its old document loops in pagehide
  };
  const std::vector<Row> rows = {
      {"by its address, its old document stuck in pagehide", Leaves::ByAddress, "/inside", true},
      {"by a link clicked, its old document stuck in pagehide", Leaves::ByLink, "/inside", true},
      {"by its address, to a slow server", Leaves::ByAddress, "/slow", false},
  };
  namespace sessions = vardeko_core::sessions;
  fakes::LogCapture log;
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string id = "n" + std::to_string(++n);
    const AccountId account(id);
    const auto menus = requests_for("/menu");
    const auto targets = requests_for(row.target);
    // A link to /inside over the whole page.
    host->create(host->spec(id, service.url("/menu"), static_cast<std::uint8_t>(130 + n)));
    const std::string label = *host->hosts->webview(account);
    WebKitWebView* view = host->shell->view(label);
    ASSERT_TRUE(run_until([&] { return host->loads_finished(id) == 1; }));
    const auto begun = requests_for("/begun");
    std::string script =
        row.hangs ? "addEventListener('pagehide', function () { for (;;) {} });" : "";
    if (row.leaves == Leaves::ByAddress) {
      script += "setTimeout(function () { location.href = '" + row.target + "'; }, 0);";
    }
    host->evaluate(id, script + std::string(kBegun));
    ASSERT_TRUE(run_until([&] { return requests_for("/begun") > begun; }));
    if (row.leaves == Leaves::ByLink) click_through_display(GTK_WIDGET(view));
    ASSERT_TRUE(run_until([&] { return requests_for(row.target) == targets + 1; }));

    if (row.hangs) {
      EXPECT_TRUE(
          run_until([&] { return host->loads_finished(id) == 2; }, std::chrono::seconds(30)));
      EXPECT_TRUE(host->wait_title(id, "page " + row.target));
      EXPECT_EQ(log.count("web process not responding, restarted webview=" + label), 1u);
      // The new process loaded the page the old one was going to, not the
      // account's own.
      EXPECT_EQ(requests_for("/menu"), menus + 1);
    } else {
      // Two whole rounds of the watch.
      run_for(std::chrono::seconds(25));
      EXPECT_EQ(requests_for(row.target), targets + 1);
      EXPECT_EQ(log.count("web process not responding, restarted webview=" + label), 0u);
      EXPECT_EQ(host->loads_finished(id), 1u);
      service.answer_held();
      EXPECT_TRUE(run_until([&] { return host->loads_finished(id) == 2; }));
      EXPECT_TRUE(host->wait_title(id, "page " + row.target));
      EXPECT_EQ(requests_for(row.target), targets + 1);
    }
    const char* uri = webkit_web_view_get_uri(view);
    EXPECT_EQ(std::string(uri ? uri : ""), service.url(row.target));
    run_for(std::chrono::milliseconds(500));
    EXPECT_EQ(host->loads_finished(id), 2u);
    EXPECT_EQ(host->posted<sessions::cmd::Terminated>(id), 0u);
    host->hosts->destroy(account);
  }
}

// A messenger that answers on its own port only while it runs, closing every
// connection after its answer: once it stops, a load is refused at once.
class PortServer {
 public:
  explicit PortServer(int port) : port_(port) {}
  ~PortServer() { stop(); }
  PortServer(const PortServer&) = delete;
  PortServer& operator=(const PortServer&) = delete;

  void start() {
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(
        server_, nullptr,
        +[](SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer) {
          static const std::string body =
              "<!doctype html><html style='height:100%'>"
              "<body style='height:100%;margin:0;background:#148c5a'><script>"
              "document.title = 'up';"
              "document.onclick = function () { document.title = 'up clicked'; };"
              "</script></body></html>";
          soup_message_headers_append(soup_server_message_get_response_headers(msg), "Connection",
                                      "close");
          soup_server_message_set_status(msg, 200, nullptr);
          soup_server_message_set_response(msg, "text/html; charset=utf-8", SOUP_MEMORY_STATIC,
                                           body.data(), body.size());
        },
        nullptr, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server_, port_, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
    }
  }
  void stop() {
    if (server_ == nullptr) return;
    soup_server_disconnect(server_);
    g_clear_object(&server_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // What its page shows, everywhere.
  static constexpr unsigned long kColour = 0x148c5a;

 private:
  int port_;
  SoupServer* server_ = nullptr;
};

// The colour the X server shows at a point of the screen, as 0xRRGGBB: what
// the user sees there.
unsigned long on_screen_colour(GdkPoint point) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0;
  XImage* image =
      XGetImage(display, DefaultRootWindow(display), point.x, point.y, 1, 1, AllPlanes, ZPixmap);
  const unsigned long colour = image != nullptr ? XGetPixel(image, 0, 0) & 0xffffff : 0;
  if (image != nullptr) XDestroyImage(image);
  XCloseDisplay(display);
  return colour;
}

// A saved state of custom accounts, each {id, address, profile}, the first
// the one shown last.
vardeko_core::app::Persisted saved_accounts(
    std::initializer_list<std::array<std::string, 3>> accounts) {
  Json list = Json::array();
  for (const auto& [id, url, profile] : accounts) {
    list.push_back(Json({{"id", id}, {"recipe", "custom"}, {"name", id}, {"url", url},
                         {"profile", profile}, {"createdAt", 1}}));
  }
  auto saved = vardeko_core::app::read_persisted(
      Json({{"version", 1},
            {"accounts", {{"accounts", list}, {"purgeQueue", Json::array()}}},
            {"sessions", {{"lastActive", list.front()["id"]}}}}));
  EXPECT_TRUE(saved) << saved.error();
  return saved ? std::move(*saved) : vardeko_core::app::Persisted::make_default();
}

// The phase of an account in the running core; asleep when it has none.
vardeko_core::sessions::Phase phase_in(RunningActor& running, const char* id) {
  auto phases = running.actor->snapshot().sessions.phases;
  auto it = phases.find(AccountId(id));
  return it == phases.end() ? vardeko_core::sessions::Phase::Sleeping : it->second;
}

// A page whose server does not answer is shown as failed, not as loaded, in
// the main window (its blank view hidden, so the front end's panel is seen)
// and in a window of its own (its notice says so); trying again opens it once
// the server answers. A reload that fails under a page that stays leaves that
// page working and tells the person.
TEST_F(ServicePages, APageThatDidNotLoadIsShownAsFailedUntilItOpens) {
  namespace sessions = vardeko_core::sessions;
  fakes::LogCapture log;
  PortServer main_server(free_port()), own_server(free_port());
  RunningActor running(
      *host, saved_accounts({{"f1", main_server.url(), "19191919-0000-4000-8000-000000000019"},
                             {"f2", own_server.url(), "1a1a1a1a-0000-4000-8000-00000000001a"}}));
  running.actor->inbox().send(vardeko_core::app::command::Boot{});
  auto phase = [&](const char* id) { return phase_in(running, id); };
  auto view = [&](const char* id) -> WebKitWebView* {
    auto label = host->hosts->webview(AccountId(id));
    return label ? host->shell->view(*label) : nullptr;
  };
  auto title = [&](const char* id) {
    const char* t = view(id) ? webkit_web_view_get_title(view(id)) : nullptr;
    return std::string(t ? t : "");
  };
  // Said as a failed reload, not as a page that did not open: the page is there.
  auto notices = [&] {
    std::size_t n = 0;
    for (const auto& payload : running.fake.emitted()) {
      n += payload.find(R"("kind":"reloadFailed")") != std::string::npos;
      EXPECT_EQ(payload.find(R"("code":"webview_failed")"), std::string::npos) << payload;
    }
    return n;
  };

  // Main window: refused at start.
  ASSERT_TRUE(run_until([&] { return phase("f1") == sessions::Phase::Failed; }))
      << static_cast<int>(phase("f1"));
  ASSERT_NE(view("f1"), nullptr);
  EXPECT_TRUE(run_until([&] { return !gtk_widget_get_mapped(GTK_WIDGET(view("f1"))); }));
  EXPECT_EQ(log.count("page load failed account=f1"), 1u);
  EXPECT_EQ(notices(), 0u);
  run_for(std::chrono::seconds(1));
  EXPECT_EQ(phase("f1"), sessions::Phase::Failed);

  // Tried again once the server answers: a new view, shown, with the page.
  main_server.start();
  ASSERT_TRUE(running.request(sessions::Cmd{sessions::cmd::Reload{AccountId("f1")}}));
  ASSERT_TRUE(run_until([&] { return phase("f1") == sessions::Phase::Ready; }));
  EXPECT_TRUE(run_until([&] { return title("f1") == "up"; }));
  EXPECT_TRUE(gtk_widget_get_mapped(GTK_WIDGET(view("f1"))));

  // The server goes; a reload fails under the page, which stays and works.
  main_server.stop();
  ASSERT_TRUE(running.request(sessions::Cmd{sessions::cmd::Reload{AccountId("f1")}}));
  ASSERT_TRUE(run_until([&] { return notices() == 1; }));
  EXPECT_EQ(log.count("page_kept=true"), 1u);
  EXPECT_TRUE(run_until([&] { return phase("f1") == sessions::Phase::Ready; }));
  EXPECT_TRUE(gtk_widget_get_mapped(GTK_WIDGET(view("f1"))));
  click_through_display(GTK_WIDGET(view("f1")));
  EXPECT_TRUE(run_until([&] { return title("f1") == "up clicked"; }));

  // A window of its own: refused, it says so above the blank page; its
  // button tries again, through the user's click, once the server answers.
  ASSERT_TRUE(running.request(sessions::Cmd{sessions::cmd::Detach{AccountId("f2")}}));
  ASSERT_TRUE(run_until([&] { return phase("f2") == sessions::Phase::Failed; }));
  const std::string failed_label = *host->hosts->webview(AccountId("f2"));
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view("f2")));
  ASSERT_TRUE(GTK_IS_WINDOW(window));
  GtkWidget* text = find_widget(window, [](GtkWidget* w) {
    return GTK_IS_LABEL(w) && std::string_view(gtk_label_get_text(GTK_LABEL(w))) ==
                                  "Không mở được trang. Kiểm tra kết nối mạng rồi thử lại.";
  });
  GtkWidget* button = find_widget(window, [](GtkWidget* w) {
    const char* label = GTK_IS_BUTTON(w) ? gtk_button_get_label(GTK_BUTTON(w)) : nullptr;
    return label != nullptr && std::string_view(label) == "Thử lại";
  });
  ASSERT_NE(text, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(run_until([&] { return gtk_widget_is_drawable(text) != FALSE; }));
  // Where the person put the window, and as large as they made it: trying
  // again leaves it there, not at a new window's place over the main window.
  using Place = std::array<int, 4>;
  auto place = [](GtkWidget* w) {
    Place p{};
    gtk_window_get_position(GTK_WINDOW(w), &p[0], &p[1]);
    gtk_window_get_size(GTK_WINDOW(w), &p[2], &p[3]);
    return p;
  };
  const Place put{200, 90, 700, 520};
  gtk_window_move(GTK_WINDOW(window), put[0], put[1]);
  gtk_window_resize(GTK_WINDOW(window), put[2], put[3]);
  ASSERT_TRUE(run_until([&] { return place(window) == put; }))
      << ::testing::PrintToString(place(window));
  own_server.start();
  gtk_window_present(GTK_WINDOW(window));
  run_for(std::chrono::milliseconds(300));
  click_through_display(button);
  ASSERT_TRUE(run_until([&] { return phase("f2") == sessions::Phase::Ready; }));
  EXPECT_NE(*host->hosts->webview(AccountId("f2")), failed_label);
  EXPECT_TRUE(run_until([&] { return title("f2") == "up"; }));
  window = gtk_widget_get_toplevel(GTK_WIDGET(view("f2")));
  EXPECT_TRUE(run_until([&] { return gtk_widget_get_mapped(window) && place(window) == put; }))
      << ::testing::PrintToString(place(window));

  // The server goes again: a reload fails under the page, which stays and
  // works. The window says so above it, as the main window does, and its
  // button tries again in the same window.
  own_server.stop();
  ASSERT_TRUE(running.request(sessions::Cmd{sessions::cmd::Reload{AccountId("f2")}}));
  ASSERT_TRUE(run_until([&] { return notices() == 2; }));
  EXPECT_TRUE(run_until([&] { return phase("f2") == sessions::Phase::Ready; }));
  text = find_widget(window, [](GtkWidget* w) {
    return GTK_IS_LABEL(w) && std::string_view(gtk_label_get_text(GTK_LABEL(w))) ==
                                  "Không tải lại được trang. Trang đang hiện là bản trước đó.";
  });
  button = find_widget(window, [](GtkWidget* w) {
    const char* label = GTK_IS_BUTTON(w) ? gtk_button_get_label(GTK_BUTTON(w)) : nullptr;
    return label != nullptr && std::string_view(label) == "Thử lại";
  });
  ASSERT_NE(text, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(run_until([&] { return gtk_widget_is_drawable(text) != FALSE; }));
  click_through_display(GTK_WIDGET(view("f2")));
  EXPECT_TRUE(run_until([&] { return title("f2") == "up clicked"; }));
  own_server.start();
  click_through_display(button);
  EXPECT_TRUE(run_until([&] { return title("f2") == "up"; }));
  EXPECT_TRUE(run_until([&] { return !gtk_widget_is_drawable(text); }));
  EXPECT_EQ(gtk_widget_get_toplevel(GTK_WIDGET(view("f2"))), window);
  EXPECT_EQ(place(window), put);
  EXPECT_EQ(log.count("not responding"), 0u);
}

// A page that never opened, whose idle process then ended, is reloaded from
// its crash banner: once the account is ready its page is on the screen,
// not the empty place that its view, hidden while it had failed, left.
TEST_F(ServicePages, AFailedPageWhoseProcessEndedIsShownOnceReloaded) {
  namespace sessions = vardeko_core::sessions;
  PortServer server(free_port());
  const auto others = vardeko_platform::descendant_web_processes();
  RunningActor running(
      *host, saved_accounts({{"c1", server.url(), "1b1b1b1b-0000-4000-8000-00000000001b"}}));
  running.actor->inbox().send(vardeko_core::app::command::Boot{});
  ASSERT_TRUE(run_until([&] { return phase_in(running, "c1") == sessions::Phase::Failed; }));
  WebKitWebView* view = host->shell->view(*host->hosts->webview(AccountId("c1")));
  EXPECT_TRUE(run_until([&] { return !gtk_widget_get_mapped(GTK_WIDGET(view)); }));

  const int pid = page_process({others.begin(), others.end()});
  ASSERT_GT(pid, 0);
  kill(pid, SIGKILL);
  ASSERT_TRUE(run_until([&] { return phase_in(running, "c1") == sessions::Phase::Crashed; }));
  server.start();
  ASSERT_TRUE(running.request(sessions::Cmd{sessions::cmd::Reload{AccountId("c1")}}));
  ASSERT_TRUE(run_until([&] { return phase_in(running, "c1") == sessions::Phase::Ready; }));
  EXPECT_TRUE(run_until([&] { return g_strcmp0(webkit_web_view_get_title(view), "up") == 0; }));
  const GdkPoint middle =
      on_screen(GTK_WIDGET(host->front), Harness::kWidth / 2, Harness::kHeight / 2);
  EXPECT_TRUE(run_until([&] { return on_screen_colour(middle) == PortServer::kColour; }))
      << std::hex << on_screen_colour(middle);
}

// When a page's process ends the engine clears the view's title. That empty
// title is no page's: the unread count stands until the page loads again and
// gives its own, an empty one too. A page that clears its title while it runs
// is heard.
TEST_F(ServicePages, AnEndedProcessLeavesThePagesTitle) {
  struct Row {
    std::string name;
    std::string page;
    bool hangs;  // ended by the host's own restart of a hung page, else killed
    std::string title_back;
  };
  const std::vector<Row> rows = {
      {"killed", "/unread", false, "(9) Chat"},
      {"killed, back with no title", "/unread?once", false, ""},
      {"ended by the host's restart", "/unread", true, "(9) Chat"},
  };
  namespace sessions = vardeko_core::sessions;
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string id = "t" + std::to_string(++n);
    const AccountId account(id);
    const auto others = vardeko_platform::descendant_web_processes();
    host->create(host->spec(id, service.url(row.page), static_cast<std::uint8_t>(100 + n)));
    ASSERT_TRUE(run_until([&] { return host->loads_finished(id) == 1; }));
    host->evaluate(
        id, "document.title = ''; setTimeout(function () { document.title = '(9) Chat'; }, 0);");
    const std::vector<std::string> alive = {"(9) Chat", "", "(9) Chat"};
    ASSERT_TRUE(run_until([&] { return host->titles(id) == alive; }));

    if (row.hangs) {
      // The page takes no reload: only the host's restart brings it back.
      ASSERT_TRUE(hang(id));
      host->hosts->reload(account);
    } else {
      const int pid = page_process({others.begin(), others.end()});
      ASSERT_GT(pid, 0);
      kill(pid, SIGKILL);
      ASSERT_TRUE(run_until([&] { return host->posted<sessions::cmd::Terminated>(id) == 1; }));
      run_for(std::chrono::milliseconds(300));
      EXPECT_EQ(host->titles(id), alive);
      host->hosts->reload(account);
    }
    EXPECT_TRUE(run_until([&] { return host->loads_finished(id) == 2; }, std::chrono::seconds(30)));
    run_for(std::chrono::milliseconds(300));
    // The page's title, once or twice (read from the page, and told by the
    // engine), and nothing else.
    const auto titles = host->titles(id);
    ASSERT_GT(titles.size(), alive.size());
    EXPECT_EQ(std::set<std::string>(titles.begin() + alive.size(), titles.end()),
              std::set<std::string>{row.title_back});
    host->hosts->destroy(account);
  }
}

// A detached account's window says that its page has ended, from the end of
// its process until the page loads again, and its button reloads that
// account. The host's own restart of a hung page is no such end.
TEST_F(ServicePages, ADetachedWindowSaysItsPageHasEnded) {
  namespace sessions = vardeko_core::sessions;
  const AccountId account("w1");
  auto spec = host->spec("w1", service.url("/unread"), 110);
  spec.detached = true;
  const auto others = vardeko_platform::descendant_web_processes();
  host->create(spec);
  ASSERT_TRUE(run_until([&] { return host->loads_finished("w1") == 1; }));
  const std::string label = *host->hosts->webview(account);
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(host->shell->view(label)));
  ASSERT_TRUE(GTK_IS_WINDOW(window));
  GtkWidget* text = find_widget(window, [](GtkWidget* w) {
    return GTK_IS_LABEL(w) &&
           std::string_view(gtk_label_get_text(GTK_LABEL(w))) == "Trang bị dừng, bấm Tải lại.";
  });
  GtkWidget* button = find_widget(window, [](GtkWidget* w) {
    const char* label = GTK_IS_BUTTON(w) ? gtk_button_get_label(GTK_BUTTON(w)) : nullptr;
    return label != nullptr && std::string_view(label) == "Tải lại";
  });
  ASSERT_NE(text, nullptr);
  ASSERT_NE(button, nullptr);
  int shows = 0;
  g_signal_connect(text, "map",
                   G_CALLBACK(+[](GtkWidget*, gpointer n) { ++*static_cast<int*>(n); }), &shows);
  auto shown = [&] { return gtk_widget_is_drawable(text) != FALSE; };
  EXPECT_FALSE(shown());

  // A hung page, which only the host's restart brings back.
  ASSERT_TRUE(hang("w1"));
  host->hosts->reload(account);
  ASSERT_TRUE(run_until([&] { return host->loads_finished("w1") == 2; }, std::chrono::seconds(30)));
  EXPECT_EQ(shows, 0);

  const int pid = page_process({others.begin(), others.end()});
  ASSERT_GT(pid, 0);
  kill(pid, SIGKILL);
  ASSERT_TRUE(run_until([&] { return host->posted<sessions::cmd::Terminated>("w1") == 1; }));
  EXPECT_TRUE(run_until(shown));

  gtk_button_clicked(GTK_BUTTON(button));
  EXPECT_EQ(host->posted<sessions::cmd::Reload>("w1"), 1u);
  // The core's answer to it.
  host->hosts->reload(account);
  EXPECT_TRUE(run_until([&] { return host->loads_finished("w1") == 3; }, std::chrono::seconds(30)));
  EXPECT_FALSE(shown());
  host->hosts->destroy(account);
}

TEST_F(ServicePages, HttpProxyWithTheKeychainPassword) {
  const char* tinyproxy = "/usr/bin/tinyproxy";
  if (!fs::exists(tinyproxy)) GTEST_SKIP() << "tinyproxy is not installed";
  const int port = free_port();
  const fs::path log_file = host->root / "tinyproxy.log";
  const fs::path conf = host->root / "tinyproxy.conf";
  std::ofstream(conf) << "Port " << port << "\nListen 127.0.0.1\nTimeout 60\nLogFile \"" << log_file.string()
                      << "\"\nLogLevel Info\nMaxClients 20\nAllow 127.0.0.1\nBasicAuth lan mat-khau\n"
                      ;
  Proxy proxy(tinyproxy, {"-d", "-c", conf.string()});
  ASSERT_TRUE(run_until([&] { return listening(port); }));

  auto stored = vardeko_platform::secrets::set("h1", "mat-khau");
  ASSERT_TRUE(stored) << stored.error();
  auto s = host->spec("h1", service.url("/via-http-proxy"), 9);
  s.proxy = vardeko_core::accounts::Proxy{vardeko_core::accounts::ProxyKind::Http, "127.0.0.1",
                                          static_cast<std::uint16_t>(port), "lan", true};
  host->create(s);
  EXPECT_TRUE(host->wait_title("h1", "page /via-http-proxy"));
  EXPECT_NE(read_file(log_file).find("/via-http-proxy"), std::string::npos) << read_file(log_file);
  (void)vardeko_platform::secrets::remove("h1");
}

TEST_F(ServicePages, Socks5Proxy) {
  const char* danted = "/usr/sbin/danted";
  if (!fs::exists(danted)) GTEST_SKIP() << "dante-server is not installed";
  const int port = free_port();
  const fs::path log_file = host->root / "danted.log";
  const fs::path conf = host->root / "danted.conf";
  std::ofstream(conf) << "logoutput: " << log_file.string() << "\n"
                      << "internal: 127.0.0.1 port = " << port << "\n"
                      << "external: 127.0.0.1\n"
                      << "clientmethod: none\nsocksmethod: none\n"
                      << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 log: connect }\n"
                      << "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 log: connect }\n";
  Proxy proxy(danted, {"-f", conf.string(), "-p", (host->root / "danted.pid").string()});
  ASSERT_TRUE(run_until([&] { return listening(port); }));

  auto s = host->spec("s1", service.url("/via-socks"), 10);
  s.proxy = vardeko_core::accounts::Proxy{vardeko_core::accounts::ProxyKind::Socks5, "127.0.0.1",
                                          static_cast<std::uint16_t>(port), std::nullopt, false};
  host->create(s);
  EXPECT_TRUE(host->wait_title("s1", "page /via-socks"));
  EXPECT_NE(read_file(log_file).find("connect"), std::string::npos) << read_file(log_file);
}

// Two accounts in the window, the second one visible; the picture goes where
// VARDEKO_SCREENSHOT says, for a person to look at.
// ---- Clicks through the display ----------------------------------------------

// Every widget inside the view, the engine's own dialogs and their parts included.
std::vector<GtkWidget*> widgets_inside(GtkWidget* widget) {
  std::vector<GtkWidget*> out;
  if (!GTK_IS_CONTAINER(widget)) return out;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) {
        auto* all = static_cast<std::vector<GtkWidget*>*>(data);
        all->push_back(child);
        auto inner = widgets_inside(child);
        all->insert(all->end(), inner.begin(), inner.end());
      },
      &out);
  return out;
}

// On screen, at its place.
bool drawn(GtkWidget* widget) {
  return gtk_widget_get_mapped(widget) && gtk_widget_get_allocated_width(widget) > 1;
}

// The button of that label (its mnemonic mark left out) that an engine dialog
// in the view shows; null while there is none.
GtkWidget* drawn_button(WebKitWebView* view, std::string_view label) {
  for (GtkWidget* widget : widgets_inside(GTK_WIDGET(view))) {
    if (!GTK_IS_BUTTON(widget) || !drawn(widget)) continue;
    const char* text = gtk_button_get_label(GTK_BUTTON(widget));
    std::string plain = text ? text : "";
    std::erase(plain, '_');
    if (plain == label) return widget;
  }
  return nullptr;
}

// The text fields of the view's login dialog, top to bottom: user name, password.
std::vector<GtkWidget*> drawn_fields(WebKitWebView* view) {
  std::vector<GtkWidget*> fields;
  for (GtkWidget* widget : widgets_inside(GTK_WIDGET(view))) {
    if (GTK_IS_ENTRY(widget) && drawn(widget)) fields.push_back(widget);
  }
  auto top = [](GtkWidget* widget) {
    GtkAllocation box;
    gtk_widget_get_allocation(widget, &box);
    return box.y;
  };
  std::sort(fields.begin(), fields.end(), [&](GtkWidget* a, GtkWidget* b) { return top(a) < top(b); });
  return fields;
}

// A click near the right end of what is drawn, where a click that is taken
// for one further right misses it.
void click_right_end(GtkWidget* widget) {
  ASSERT_NE(widget, nullptr);
  GtkAllocation box;
  gtk_widget_get_allocation(widget, &box);
  click_on_screen(widget, box.width - 10, box.height / 2);
}

// Presses the dialog's button without the display if the click missed it, so
// that one miss does not hide what the next steps show.
void press_if_still_drawn(WebKitWebView* view, std::string_view label) {
  if (GtkWidget* button = drawn_button(view, label)) gtk_button_clicked(GTK_BUTTON(button));
}

// The engine's dialogs in an account's view (alert, leave prompt, login)
// take a click on what they draw, with the view away from the window's left
// edge as the sidebar puts it, compact and full, and moved there while a
// dialog is open; beside a hidden account. A click beside the view reaches the
// front end underneath, and one at the view's own edge the page.
TEST_F(ServicePages, EngineDialogsInTheMainWindowTakeClicksWhereTheyAreDrawn) {
  struct Row {
    std::string sidebar;
    int x;         // where the view is, from the window's left edge
    int built_at;  // where it was when its alert opened
  };
  const std::vector<Row> rows = {{"compact", 76, 260}, {"full", 260, 76}};
  // A click's outcome comes within this, or never.
  constexpr auto kAnswered = std::chrono::seconds(5);
  auto at = [](int x) {
    return Rect{static_cast<double>(x), 0, static_cast<double>(Harness::kWidth - x), Harness::kHeight};
  };
  auto front_title = [&] {
    const char* title = webkit_web_view_get_title(host->front);
    return std::string(title ? title : "");
  };
  webkit_web_view_load_html(host->front,
                            "<body style='height:100vh' onclick=\"document.title = "
                            "'front ' + event.clientX\"><script>document.title = 'front'"
                            "</script></body>",
                            "about:blank");
  ASSERT_TRUE(run_until([&] { return front_title() == "front"; }));
  auto hidden = host->spec("hidden", service.url("/chat"), 91);
  hidden.visible = false;
  host->create(hidden);

  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.sidebar);
    const std::string id = "k" + std::to_string(++n);
    const AccountId account(id);
    // This row's loads of its page.
    auto loads = [&, earlier = service.requests.size()] {
      return std::count_if(service.requests.begin() + static_cast<std::ptrdiff_t>(earlier),
                           service.requests.end(), [](const Request& r) { return r.path == "/leave"; });
    };
    host->hosts->set_bounds(at(row.built_at));
    auto spec = host->spec(id, service.url("/leave"), static_cast<std::uint8_t>(91 + n));
    spec.rect = at(row.built_at);
    host->create(spec);
    WebKitWebView* view = host->shell->view(*host->hosts->webview(account));

    ASSERT_TRUE(run_until([&] { return !host->tokens(id, "leave ").empty(); }));

    // An alert, open while the sidebar changes width.
    host->evaluate(id, "setTimeout(function () { alert('x'); document.title = 'alerted'; }, 0);");
    ASSERT_TRUE(run_until([&] { return drawn_button(view, "Close") != nullptr; }));
    host->hosts->set_bounds(at(row.x));
    run_for(std::chrono::milliseconds(300));
    int x_in_window = 0, y_in_window = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(view), host->window, 0, 0, &x_in_window, &y_in_window);
    EXPECT_EQ(x_in_window, row.x);
    click_right_end(drawn_button(view, "Close"));
    EXPECT_TRUE(run_until([&] { return host->saw_title(id, "alerted"); }, kAnswered));
    press_if_still_drawn(view, "Close");

    // Just beside the view: the front end underneath.
    click_on_screen(host->window, row.x - 3, 300);
    const std::string beside = "front " + std::to_string(row.x - 3);
    EXPECT_TRUE(run_until([&] { return front_title() == beside; }));

    // The leave prompt of a reload, on a page the user acted on (the engine
    // asks only then), at its left edge or its right: "Stay" keeps the page,
    // "Leave" loads it again.
    for (const bool leave : {false, true}) {
      SCOPED_TRACE(leave ? "Leave" : "Stay");
      const std::size_t shown = host->tokens(id, "leave ").size();
      const int edge = leave ? gtk_widget_get_allocated_width(GTK_WIDGET(view)) - 3 : 3;
      click_on_screen(GTK_WIDGET(view), edge, 300);
      EXPECT_TRUE(host->wait_title(id, host->tokens(id, "leave ").back() + " clicked"));
      const auto loaded = loads();
      const std::string answer = leave ? "Leave Page" : "Stay on Page";
      host->hosts->reload(account);
      ASSERT_TRUE(run_until([&] { return drawn_button(view, answer) != nullptr; }));
      click_right_end(drawn_button(view, answer));
      EXPECT_TRUE(run_until([&] { return drawn_button(view, answer) == nullptr; }, kAnswered));
      press_if_still_drawn(view, answer);
      EXPECT_TRUE(run_until([&] { return host->tokens(id, "leave ").size() == shown + leave; }));
      run_for(std::chrono::seconds(1));
      EXPECT_EQ(loads(), loaded + leave);
      EXPECT_EQ(host->tokens(id, "leave ").size(), shown + leave);
    }
    host->hosts->destroy(account);

    // The login dialog of a page's request, each time on a server the engine
    // has no login for: "Cancel" sends nothing, "Authenticate" the login typed.
    for (const bool authenticate : {false, true}) {
      SCOPED_TRACE(authenticate ? "Authenticate" : "Cancel");
      Service server;
      const std::string asker = id + (authenticate ? "a" : "c");
      auto login = host->spec(asker, server.url("/work"), static_cast<std::uint8_t>(95 + 2 * n + authenticate));
      login.rect = at(row.x);
      host->create(login);
      WebKitWebView* asking = host->shell->view(*host->hosts->webview(AccountId(asker)));
      ASSERT_TRUE(run_until([&] { return !host->tokens(asker, "work ").empty(); }));
      host->evaluate(asker, "fetch('/login').then(function (r) { document.title = 'status ' + r.status; });");
      ASSERT_TRUE(run_until([&] { return drawn_fields(asking).size() == 2; }));
      // The user name has the focus first. (Its window has none on a display
      // without a window manager: the field is its window's focus.)
      auto fields = drawn_fields(asking);
      for (GtkWidget* field : {fields[1], fields[0]}) {
        click_right_end(field);
        EXPECT_TRUE(run_until([&] { return gtk_widget_is_focus(field) != FALSE; }, kAnswered));
      }
      gtk_entry_set_text(GTK_ENTRY(fields[0]), "lan");
      gtk_entry_set_text(GTK_ENTRY(fields[1]), "mat-khau");
      click_right_end(drawn_button(asking, authenticate ? "Authenticate" : "Cancel"));
      const std::string status = authenticate ? "status 200" : "status 401";
      EXPECT_TRUE(run_until([&] { return host->saw_title(asker, status); }, kAnswered));
      press_if_still_drawn(asking, "Cancel");
      std::vector<std::string> sent;
      for (const auto& r : server.requests) {
        if (!r.authorization.empty()) sent.push_back(r.authorization);
      }
      gchar* typed = g_base64_encode(reinterpret_cast<const guchar*>("lan:mat-khau"), 12);
      EXPECT_EQ(sent, authenticate ? std::vector<std::string>{"Basic " + std::string(typed)}
                                   : std::vector<std::string>{});
      g_free(typed);
      host->hosts->destroy(AccountId(asker));
    }
  }
  host->hosts->destroy(AccountId("hidden"));
}

// Every widget that goes on screen, for as long as it is watched.
struct MappedWidgets {
  static gboolean on_map(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
    static_cast<MappedWidgets*>(data)->seen.push_back(g_value_get_object(&values[0]));
    return TRUE;
  }
  MappedWidgets() : hook(g_signal_add_emission_hook(signal, 0, &on_map, this, nullptr)) {}
  ~MappedWidgets() { g_signal_remove_emission_hook(signal, hook); }
  bool contains(gpointer widget) const {
    return std::find(seen.begin(), seen.end(), widget) != seen.end();
  }
  guint signal = g_signal_lookup("map", GTK_TYPE_WIDGET);
  gulong hook;
  std::vector<gpointer> seen;
};

// The person writes in the page, looks something up and closes the search:
// the match goes, and what is typed next lands where they were writing.
TEST_F(ServicePages, TheEndOfASearchLeavesTheCaretWhereThePersonWrites) {
  struct Row {
    std::string name;
    std::string field;  // made, focused and written in with "chao"
    std::string text;   // reads what the field holds
    bool searched;
  };
  const std::string input = "var f=document.createElement('input');f.value='chao';"
                            "document.body.appendChild(f);f.focus();f.setSelectionRange(4,4);";
  const std::string editable =
      "var f=document.createElement('div');f.contentEditable='true';f.textContent='chao';"
      "document.body.appendChild(f);f.focus();var r=document.createRange();"
      "r.selectNodeContents(f);r.collapse(false);getSelection().removeAllRanges();"
      "getSelection().addRange(r);";
  const std::vector<Row> rows = {
      {"a text field", input, "f.value", false},
      {"a text field, after a search that found a match", input, "f.value", true},
      {"an editable block", editable, "f.textContent", false},
      {"an editable block, after a search that found a match", editable, "f.textContent", true},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string id = "q" + std::to_string(++n);
    const AccountId account(id);
    host->create(host->spec(id, service.url("/plain"), static_cast<std::uint8_t>(130 + n)));
    ASSERT_TRUE(run_until([&] { return host->loads_finished(id) == 1; }));
    GtkWidget* view = GTK_WIDGET(host->shell->view(*host->hosts->webview(account)));
    host->evaluate(id, "document.body.insertAdjacentHTML('afterbegin','<h1>Inbox</h1>');" +
                           row.field + "window.f=f;");
    gtk_widget_grab_focus(view);
    run_for(std::chrono::milliseconds(300));
    if (row.searched) host->hosts->find(account, "inbox", false);
    host->hosts->find(account, "", false);
    run_for(std::chrono::milliseconds(300));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    for (const char* key : {"x", "y"}) {
      const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key));
      XTestFakeKeyEvent(display, code, True, 0);
      XTestFakeKeyEvent(display, code, False, 0);
    }
    XSync(display, False);
    XCloseDisplay(display);
    run_for(std::chrono::milliseconds(300));
    host->evaluate(id, "document.title = 'holds ' + " + row.text +
                           " + ', selected [' + String(getSelection()) + ']';");
    EXPECT_TRUE(host->wait_title(id, "holds chaoxy, selected []")) << host->titles(id).back();
    host->hosts->destroy(account);
  }
}

TEST_F(ServicePages, TwoAccountsOneVisible) {
  MappedWidgets mapped;
  auto first = host->spec("v1", service.url("/chat"), 11);
  first.visible = false;
  host->create(first);
  auto second = host->spec("v2", service.url("/screen"), 12);
  second.rect = {40, 30, 900, 600};
  host->create(second);
  ASSERT_TRUE(host->wait_title("v1", "(3) Chat"));
  ASSERT_TRUE(host->wait_title("v2", "page /screen"));
  host->evaluate("v2", "document.body.innerHTML = '<h1>Tài khoản thứ hai</h1><p>(3) Chat ẩn phía sau</p>';");
  run_for(std::chrono::milliseconds(800));
  auto v1 = host->shell->view(*host->hosts->webview(AccountId("v1")));
  auto v2 = host->shell->view(*host->hosts->webview(AccountId("v2")));
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(v1)));
  // Never on screen, not even for a moment while it was placed.
  EXPECT_FALSE(mapped.contains(v1));
  EXPECT_TRUE(mapped.contains(v2));
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(v2)));
  // Where it is in the window.
  int x = 0, y = 0;
  ASSERT_TRUE(gtk_widget_translate_coordinates(GTK_WIDGET(v2), host->window, 0, 0, &x, &y));
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 30);
  EXPECT_EQ(gtk_widget_get_allocated_width(GTK_WIDGET(v2)), 900);

  if (const char* path = std::getenv("VARDEKO_SCREENSHOT")) {
    GdkWindow* window = gtk_widget_get_window(host->window);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(gdk_pixbuf_save(shot, path, "png", nullptr, nullptr));
    g_object_unref(shot);
  }
}

// ---- The lock ------------------------------------------------------------------

// The X server's own word on whether the window is on screen.
bool viewable(GtkWidget* window) {
  GdkWindow* gdk = gtk_widget_get_window(window);
  if (gdk == nullptr) return false;
  XWindowAttributes attributes{};
  return XGetWindowAttributes(GDK_WINDOW_XDISPLAY(gdk), GDK_WINDOW_XID(gdk), &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

// Presses and releases each key (an X key name) through the X server, as
// the user's keyboard does: to the window that has the display's keyboard.
void press_keys(std::initializer_list<const char*> keys) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  for (const char* key : keys) {
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key));
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
  }
  XSync(display, False);
  XCloseDisplay(display);
}

// The toplevel windows whose name starts with `prefix`; all of them for "".
std::vector<GtkWidget*> toplevels_named(std::string_view prefix) {
  std::vector<GtkWidget*> found;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    if (std::string_view(gtk_widget_get_name(GTK_WIDGET(l->data))).starts_with(prefix)) {
      found.push_back(GTK_WIDGET(l->data));
    }
  }
  g_list_free(toplevels);
  return found;
}

struct WindowPlace {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

WindowPlace place_of(GtkWidget* window) {
  WindowPlace place;
  gdk_window_get_origin(gtk_widget_get_window(window), &place.x, &place.y);
  gtk_window_get_size(GTK_WINDOW(window), &place.width, &place.height);
  return place;
}

// A detached account on the page that marks clicks and keys, with its window
// clear of the main window, as the user may have put it; its window, once
// its page is in.
GtkWidget* detach_desk(Harness& host, const Service& service, const std::string& id,
                       std::uint8_t profile) {
  auto spec = host.spec(id, service.url("/desk"), profile);
  spec.detached = true;
  host.create(spec);
  WebKitWebView* view = host.shell->view(*host.hosts->webview(AccountId(id)));
  EXPECT_TRUE(run_until([&] { return !host.tokens(id, "desk ").empty(); }));
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  EXPECT_TRUE(run_until([&] { return viewable(window); }));
  gtk_window_move(GTK_WINDOW(window), 300, 60);
  EXPECT_TRUE(run_until([&] { return place_of(window).x == 300; }));
  return window;
}

std::string title_of(WebKitWebView* view) {
  const char* title = webkit_web_view_get_title(view);
  return title ? title : "";
}

// While the application is locked no page of an account is on screen in a
// window of its own, nor takes a click or a key there, whether the window
// was there before the lock, asked to come forward, or made while locked.
// Unlocked, each comes back at its place and size with the same page, and
// the alert the page had open is still open.
TEST_F(ServicePages, ALockedAppKeepsThePagesWindowsOffTheScreen) {
  const std::string id = "l1";
  GtkWidget* detached = detach_desk(*host, service, id, 41);
  const std::string label = *host->hosts->webview(AccountId(id));
  WebKitWebView* view = host->shell->view(label);
  const std::string page = host->tokens(id, "desk ").front();

  // A click on the page opens its popup, put where the user wants it; the
  // next click is the page's own.
  host->evaluate(id,
                 "document.onclick = function () {"
                 "  window.open('/desk', 'p', 'width=420,height=360');"
                 "  document.onclick = function () { mark('clicked'); }; };");
  const GdkPoint on_page{1100, 400};
  click_at(on_page);
  ASSERT_TRUE(run_until([&] { return popups_of(id) == 1; }));
  GtkWidget* popup = toplevels_named("popup-" + id + "-").front();
  WebKitWebView* popup_page = popup_view(id);
  ASSERT_TRUE(
      run_until([&] { return viewable(popup) && title_of(popup_page).starts_with("desk "); }));
  gtk_window_move(GTK_WINDOW(popup), 40, 480);
  ASSERT_TRUE(run_until([&] { return place_of(popup).x == 40; }));
  click_at(on_page);
  ASSERT_TRUE(host->wait_title(id, page + " clicked"));
  // The popup takes a click, and the keyboard once it has it.
  const GdkPoint on_popup{150, 760};
  click_at(on_popup);
  ASSERT_TRUE(run_until([&] { return title_of(popup_page).ends_with(" clicked"); }));
  gtk_window_present(GTK_WINDOW(popup));
  press_keys({"a"});
  ASSERT_TRUE(run_until([&] { return title_of(popup_page).ends_with(" clicked key a"); }))
      << title_of(popup_page);
  // The popup's page asks for a file: a dialog of its own over the popup.
  click_on_screen(GTK_WIDGET(popup_page), 100, 20);
  GtkWidget* chooser = nullptr;
  ASSERT_TRUE(run_until([&] {
    for (GtkWidget* window : toplevels_named("")) {
      if (GTK_IS_FILE_CHOOSER(window) &&
          gtk_window_get_transient_for(GTK_WINDOW(window)) == GTK_WINDOW(popup)) {
        chooser = window;
      }
    }
    return chooser != nullptr && viewable(chooser);
  }));
  // The page waits on an alert.
  host->evaluate(id, "setTimeout(function () { alert('x'); mark('alerted'); }, 0);");
  ASSERT_TRUE(run_until([&] { return drawn_button(view, "Close") != nullptr; }));
  GtkWidget* close = drawn_button(view, "Close");
  const GdkPoint on_close = on_screen(close, 5, 5);
  const WindowPlace detached_place = place_of(detached), popup_place = place_of(popup);
  auto loads = [&] {
    return std::count_if(service.requests.begin(), service.requests.end(),
                         [](const Request& r) { return r.path == "/desk"; });
  };
  ASSERT_EQ(loads(), 2);
  const std::size_t titles = host->titles(id).size();
  const std::string popup_marks = title_of(popup_page);

  MappedWidgets mapped;
  host->hosts->set_locked(true);
  run_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(viewable(detached));
  EXPECT_FALSE(viewable(popup));
  EXPECT_FALSE(viewable(chooser));
  EXPECT_TRUE(viewable(host->window));
  // Clicks and keys where they were reach neither page: the alert stays
  // unanswered, the pages unmarked.
  for (const GdkPoint& point : {on_popup, on_page, on_close}) {
    click_at(point);
    press_keys({"b", "Return"});
  }
  // Asked to come forward (a click on the account in the tray, on one of
  // its notifications), the window stays off the screen.
  host->hosts->focus_window(AccountId(id));
  // A window made while locked waits: another detached account, and a
  // popup its page opens.
  auto other = host->spec("l2", service.url("/desk"), 42);
  other.detached = true;
  host->create(other);
  const std::string other_label = *host->hosts->webview(AccountId("l2"));
  ASSERT_TRUE(run_until([&] { return !host->tokens("l2", "desk ").empty(); }));
  ASSERT_TRUE(host->shell->user_gesture(other_label));
  host->evaluate("l2", "window.open('/desk', 'q', 'width=300,height=200');");
  ASSERT_TRUE(run_until([&] { return popups_of("l2") == 1; }));
  GtkWidget* late_popup = toplevels_named("popup-l2-").front();
  ASSERT_TRUE(run_until([&] { return title_of(popup_view("l2")).starts_with("desk "); }));
  GtkWidget* other_window = gtk_widget_get_toplevel(GTK_WIDGET(host->shell->view(other_label)));
  host->hosts->focus_window(AccountId("l2"));
  run_for(std::chrono::milliseconds(500));
  for (GtkWidget* window : {detached, popup, late_popup, other_window}) {
    EXPECT_FALSE(gtk_widget_get_visible(window));
    EXPECT_FALSE(viewable(window));
    // Not even for a moment.
    EXPECT_FALSE(mapped.contains(window));
  }
  EXPECT_EQ(host->titles(id).size(), titles);
  EXPECT_EQ(title_of(popup_page), popup_marks);
  EXPECT_NE(newest_dialog(view), nullptr);

  host->hosts->set_locked(false);
  EXPECT_TRUE(run_until([&] {
    return viewable(detached) && viewable(popup) && viewable(late_popup) && viewable(other_window);
  }));
  EXPECT_EQ(place_of(detached), detached_place);
  EXPECT_EQ(place_of(popup), popup_place);
  // The file dialog came back over its popup; it is answered now, or, modal,
  // it would keep the clicks below from the alert.
  EXPECT_TRUE(viewable(chooser));
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  // The same pages, not loaded again; the alert still waits for its answer.
  EXPECT_EQ(loads(), 4);
  EXPECT_EQ(title_of(popup_page), popup_marks);
  // The account made while locked came up over the alert: it goes first.
  host->hosts->destroy(AccountId("l2"));
  ASSERT_TRUE(run_until([&] { return drawn_button(view, "Close") != nullptr; }));
  click_right_end(drawn_button(view, "Close"));
  EXPECT_TRUE(host->wait_title(id, page + " clicked alerted"))
      << ::testing::PrintToString(host->titles(id));
  for (const std::string& title : host->titles(id)) EXPECT_TRUE(title.starts_with(page)) << title;

  host->hosts->destroy(AccountId(id));
  EXPECT_EQ(popups_of(id) + popups_of("l2"), 0u);
}

// A window of that kind shown over the window, if one is.
GtkWidget* shown_over(GtkWidget* window, bool (*kind)(GtkWidget*)) {
  for (GtkWidget* shown : toplevels_named("")) {
    if (kind(shown) && gtk_widget_get_visible(shown) &&
        gtk_window_get_transient_for(GTK_WINDOW(shown)) == GTK_WINDOW(window)) {
      return shown;
    }
  }
  return nullptr;
}

// The menu or list open over a window, if one is.
GtkWidget* open_over(GtkWidget* window) {
  return shown_over(window, [](GtkWidget* w) {
    return gtk_window_get_window_type(GTK_WINDOW(w)) == GTK_WINDOW_POPUP;
  });
}

// The file chooser open over a window, if one is.
GtkWidget* chooser_over(GtkWidget* window) {
  return shown_over(window, [](GtkWidget* w) -> bool { return GTK_IS_FILE_CHOOSER(w); });
}

// The front end's stand-in, counting in its title the clicks that reach it.
void count_front_clicks(Harness& host) {
  webkit_web_view_load_html(host.front,
                            "<body style='height:100vh' onclick=\"document.title = 'front ' + "
                            "(++clicks)\"><script>var clicks = 0; document.title = 'front'"
                            "</script></body>",
                            "about:blank");
  EXPECT_TRUE(run_until([&] { return title_of(host.front) == "front"; }));
}

// A list of three choices on the page, which marks the one chosen.
constexpr const char* kChoiceList =
    "var list = document.createElement('select');"
    "list.style = 'position:fixed; left:500px; top:300px; width:200px';"
    "['mot', 'hai', 'ba'].forEach(function (t) { list.add(new Option(t)); });"
    "list.onchange = function () { mark('chose ' + list.value); };"
    "document.body.appendChild(list); document.title += ' listed';";

// The page's context menu and the engine's list of a <select> take every
// click and key of the application while open. At the lock they close, as a
// click elsewhere closes them, and the lock screen takes the user's next
// click; the page's choice stays as it was.
TEST_F(ServicePages, ALockedAppClosesWhatAPageHasOpenOverItsWindow) {
  count_front_clicks(*host);
  const std::string id = "m1";
  GtkWidget* detached = detach_desk(*host, service, id, 44);
  host->evaluate(id, kChoiceList);
  ASSERT_TRUE(host->wait_title(id, host->tokens(id, "desk ").front() + " listed"));

  struct Row {
    const char* what;
    GdkPoint at;
    unsigned button;
  };
  int clicks = 0;
  for (const Row& row : {Row{"list", {900, 370}, 1}, Row{"menu", {1100, 600}, 3}}) {
    SCOPED_TRACE(row.what);
    click_at(row.at, row.button);
    ASSERT_TRUE(run_until([&] { return open_over(detached) != nullptr; }));
    ASSERT_NE(gtk_grab_get_current(), nullptr);
    host->hosts->set_locked(true);
    run_for(std::chrono::milliseconds(300));
    EXPECT_EQ(open_over(detached), nullptr);
    EXPECT_EQ(gtk_grab_get_current(), nullptr);
    click_at({100, 100});
    const std::string front = "front " + std::to_string(++clicks);
    EXPECT_TRUE(run_until([&] { return title_of(host->front) == front; })) << title_of(host->front);
    host->hosts->set_locked(false);
    EXPECT_TRUE(run_until([&] { return viewable(detached); }));
  }
  for (const std::string& title : host->titles(id))
    EXPECT_EQ(title.find("chose"), std::string::npos);
  host->hosts->destroy(AccountId(id));
}

// The main window stays at the lock, showing the lock screen, but what a
// page of it opened over it goes as over a window of its own: its list and
// its context menu close, so that keys typed while locked neither change
// the page's choice nor pick a menu item (its reload among them), and its
// file chooser leaves the screen, giving the page no file, to come back as
// it was at the unlock. The lock screen takes the next click where the
// chooser was.
TEST_F(ServicePages, ALockedAppTakesAwayWhatAMainWindowPageOpened) {
  count_front_clicks(*host);
  const std::string id = "m2";
  const AccountId account(id);
  host->create(host->spec(id, service.url("/desk"), 45));
  WebKitWebView* view = host->shell->view(*host->hosts->webview(account));
  ASSERT_TRUE(run_until([&] { return !host->tokens(id, "desk ").empty(); }));
  const std::string page = host->tokens(id, "desk ").front();
  host->evaluate(id, kChoiceList);
  ASSERT_TRUE(host->wait_title(id, page + " listed"));
  const std::size_t loads = host->loads_finished(id);

  struct Row {
    const char* what;
    GdkPoint at;  // in the page
    unsigned button;
  };
  int clicks = 0;
  for (const Row& row : {Row{"list", {600, 310}, 1}, Row{"menu", {700, 500}, 3},
                         Row{"file chooser", {100, 20}, 1}}) {
    SCOPED_TRACE(row.what);
    click_at(on_screen(GTK_WIDGET(view), row.at.x, row.at.y), row.button);
    GtkWidget* chooser = nullptr;
    ASSERT_TRUE(run_until([&] {
      chooser = chooser_over(host->window);
      return open_over(host->window) != nullptr || (chooser != nullptr && viewable(chooser));
    }));
    const GdkPoint where_it_was =
        chooser != nullptr ? on_screen(chooser, 40, 40) : GdkPoint{100, 100};
    // As the application locks: the account's view hidden, the lock screen shown.
    host->hosts->hide(account);
    host->hosts->set_locked(true);
    run_for(std::chrono::milliseconds(300));
    EXPECT_EQ(open_over(host->window), nullptr);
    EXPECT_EQ(gtk_grab_get_current(), nullptr);
    if (chooser != nullptr) {
      EXPECT_FALSE(viewable(chooser));
    }
    press_keys({"Down", "Down", "Return"});
    click_at(where_it_was);
    const std::string front = "front " + std::to_string(++clicks);
    EXPECT_TRUE(run_until([&] { return title_of(host->front) == front; })) << title_of(host->front);

    host->hosts->set_locked(false);
    host->hosts->show(account);
    if (chooser != nullptr) {
      // Back as it was, still asking; answered here, or, modal, it would
      // keep the next row's clicks from the page.
      EXPECT_TRUE(run_until([&] { return viewable(chooser); }));
      gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    }
    run_for(std::chrono::milliseconds(300));
    EXPECT_EQ(open_over(host->window), nullptr);
  }
  // Nothing reached the page: no choice, no key, no reload.
  for (const std::string& title : host->titles(id)) EXPECT_TRUE(title.starts_with(page)) << title;
  EXPECT_EQ(title_of(view).find("chose"), std::string::npos) << title_of(view);
  EXPECT_EQ(title_of(view).find("key"), std::string::npos) << title_of(view);
  EXPECT_EQ(host->loads_finished(id), loads);
  host->hosts->destroy(account);
}

// A print dialog a page of the main window opened is the one thing that does
// not come back: the engine runs it in a loop of its own, which ends as the
// dialog leaves the screen, as if Cancel was pressed. Nothing is printed, and
// the page goes on.
TEST_F(ServicePages, ALockedAppCancelsThePrintDialogOfAMainWindowPage) {
  struct Scene {
    Harness* host;
    AccountId account;
    GtkWidget* dialog = nullptr;  // our reference
    bool gone_at_lock = false, done = false;
  };
  host->create(host->spec("q1", service.url("/desk"), 46));
  ASSERT_TRUE(run_until([&] { return !host->tokens("q1", "desk ").empty(); }));
  const std::string page = host->tokens("q1", "desk ").front();
  Scene scene{host.get(), AccountId("q1")};
  // From a timer: the dialog runs its own loop while it is open.
  const guint source = g_timeout_add(50, [](gpointer data) -> gboolean {
    auto* s = static_cast<Scene*>(data);
    if (s->dialog == nullptr) {
      const GType type = g_type_from_name("GtkPrintUnixDialog");
      for (GtkWidget* window : toplevels_named("")) {
        if (type != 0 && G_TYPE_CHECK_INSTANCE_TYPE(window, type) && viewable(window)) {
          s->dialog = GTK_WIDGET(g_object_ref(window));
        }
      }
      if (s->dialog == nullptr) return G_SOURCE_CONTINUE;
      s->host->hosts->hide(s->account);
      s->host->hosts->set_locked(true);
      return G_SOURCE_CONTINUE;
    }
    // Destroyed, not merely hidden: the engine has let it go.
    s->gone_at_lock = gtk_widget_in_destruction(s->dialog) || !gtk_widget_get_realized(s->dialog);
    s->done = true;
    return G_SOURCE_REMOVE;
  }, &scene);
  host->evaluate("q1", "print();");
  const bool done = run_until([&] { return scene.done; }, std::chrono::seconds(30));
  if (!done) g_source_remove(source);
  ASSERT_TRUE(done);
  EXPECT_TRUE(scene.gone_at_lock);
  host->hosts->set_locked(false);
  host->hosts->show(AccountId("q1"));
  run_for(std::chrono::milliseconds(300));
  for (GtkWidget* window : toplevels_named("")) EXPECT_NE(window, scene.dialog);
  click_through_display(GTK_WIDGET(host->shell->view(*host->hosts->webview(AccountId("q1")))));
  EXPECT_TRUE(host->wait_title("q1", page + " clicked"));
  g_object_unref(scene.dialog);
  host->hosts->destroy(AccountId("q1"));
}


// Moves the window through the X server, as a window manager moves it for
// the user who drags it.
void move_through_display(GtkWidget* window, int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XMoveWindow(display, GDK_WINDOW_XID(gtk_widget_get_window(window)), x, y);
  XSync(display, False);
  XCloseDisplay(display);
}

// Puts a menu bar above the window's layers, as the main window has one.
void under_menu_bar(GtkWidget* window) {
  GtkWidget* layers = gtk_bin_get_child(GTK_BIN(window));
  g_object_ref(layers);
  gtk_container_remove(GTK_CONTAINER(window), layers);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* bar = gtk_menu_bar_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), gtk_menu_item_new_with_label("Vardeko"));
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), layers, TRUE, TRUE, 0);
  g_object_unref(layers);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_show_all(box);
}

// Where a window over the main window goes away, the front end and the
// account's page are on screen again at once, without a compositing manager
// and with the engine's accelerated compositing, as users run it (its own
// ctest entry): the page's popup moved away, and a context menu closed, the
// front end's and the page's.
TEST_F(ServicePages, WhatAWindowOverTheMainWindowUncoversIsDrawnAgainAtOnce) {
  under_menu_bar(host->window);
  webkit_web_view_load_html(host->front,
                            "<body style='margin:0;height:100vh;background:#00c000'>"
                            "<div style='width:250px;height:100vh;background:#0050c8'></div>"
                            "<script>document.title = 'front'</script></body>",
                            "about:blank");
  ASSERT_TRUE(run_until([&] { return title_of(host->front) == "front"; }));
  const std::string id = "u1";
  auto spec = host->spec(id, service.url("/plain"), 52);
  spec.rect = {250, 0, Harness::kWidth - 250, Harness::kHeight};
  host->create(spec);
  ASSERT_TRUE(run_until([&] { return !host->tokens(id, "plain ").empty(); }));
  host->evaluate(id, "document.body.style.background = '#e00000';");
  const GdkPoint sidebar = on_screen(host->window, 100, 200),
                 page = on_screen(host->window, 500, 200);
  ASSERT_TRUE(run_until(
      [&] { return on_screen_colour(sidebar) == 0x0050c8 && on_screen_colour(page) == 0xe00000; }));
  // A short wait: a part not drawn again at once stays grey until something
  // draws the whole window, which nothing here does.
  auto drawn_again = [](GdkPoint point, unsigned long colour) {
    return run_until([&] { return on_screen_colour(point) == colour; }, std::chrono::seconds(3));
  };

  // The page's popup, over both from the window's corner (where a new window
  // comes up without a window manager), moved away.
  const std::string label = *host->hosts->webview(AccountId(id));
  ASSERT_TRUE(host->shell->user_gesture(label));
  host->evaluate(id, "window.open('/plain', 'p', 'width=600,height=400');");
  ASSERT_TRUE(run_until([&] { return popups_of(id) == 1; }));
  GtkWidget* popup = toplevels_named("popup-" + id + "-").front();
  ASSERT_TRUE(
      run_until([&] { return viewable(popup) && title_of(popup_view(id)).starts_with("plain "); }));
  // It has the keyboard, as the window the user drags has.
  gtk_window_present(GTK_WINDOW(popup));
  ASSERT_TRUE(run_until([&] { return gtk_window_is_active(GTK_WINDOW(popup)); }));
  const GdkPoint window_origin = on_screen(host->window, 0, 0);
  move_through_display(popup, window_origin.x, window_origin.y);
  ASSERT_TRUE(run_until(
      [&] { return on_screen_colour(sidebar) != 0x0050c8 && on_screen_colour(page) != 0xe00000; }));
  run_for(std::chrono::milliseconds(300));
  const GdkPoint window_end = on_screen(host->window, Harness::kWidth, Harness::kHeight);
  move_through_display(popup, window_end.x + 10, window_end.y + 10);
  EXPECT_TRUE(drawn_again(sidebar, 0x0050c8)) << std::hex << on_screen_colour(sidebar);
  EXPECT_TRUE(drawn_again(page, 0xe00000)) << std::hex << on_screen_colour(page);

  // A context menu, over the front end and over the page, closed.
  for (const GdkPoint& at : {on_screen(host->window, 40, 200), on_screen(host->window, 300, 200)}) {
    SCOPED_TRACE(at.x);
    click_at(at, 3);
    GtkWidget* menu = nullptr;
    ASSERT_TRUE(
        run_until([&] { return (menu = open_over(host->window)) != nullptr && viewable(menu); }));
    const WindowPlace place = place_of(menu);
    const GdkPoint under{place.x + place.width / 2, place.y + place.height / 2};
    const unsigned long colour = under.x < on_screen(host->window, 250, 0).x ? 0x0050c8 : 0xe00000;
    ASSERT_TRUE(run_until([&] { return on_screen_colour(under) != colour; }));
    press_keys({"Escape"});
    ASSERT_TRUE(run_until([&] { return open_over(host->window) == nullptr; }));
    EXPECT_TRUE(drawn_again(under, colour)) << std::hex << on_screen_colour(under);
  }
  host->hosts->destroy(AccountId(id));
}

// The same in a detached account's window: another program's window comes
// over the page and goes.
TEST_F(ServicePages, WhatAWindowOverADetachedAccountUncoversIsDrawnAgainAtOnce) {
  const std::string id = "o1";
  GtkWidget* detached = detach_desk(*host, service, id, 53);
  host->evaluate(id, "document.body.style.background = '#e00000';");
  const GdkPoint point = on_screen(detached, 100, 100);
  ASSERT_TRUE(run_until([&] { return on_screen_colour(point) == 0xe00000; }));
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0xffff00;
  const Window cover =
      XCreateWindow(other, DefaultRootWindow(other), point.x - 50, point.y - 50, 200, 200, 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
  XMapWindow(other, cover);
  XSync(other, False);
  ASSERT_TRUE(run_until([&] { return on_screen_colour(point) == 0xffff00; }));
  run_for(std::chrono::milliseconds(300));
  XUnmapWindow(other, cover);
  XSync(other, False);
  // Not drawn again at once, it would stay grey: nothing draws the window
  // whole here.
  EXPECT_TRUE(
      run_until([&] { return on_screen_colour(point) == 0xe00000; }, std::chrono::seconds(3)))
      << std::hex << on_screen_colour(point);
  XCloseDisplay(other);
  host->hosts->destroy(AccountId(id));
}

// ---- The keys of a detached window ---------------------------------------------

// Holds the keys down together, in order, and lets them go in reverse, as
// the user's fingers do ("Control_L", "equal"), through the X server.
void press_together(std::initializer_list<const char*> keys) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  std::vector<KeyCode> codes;
  for (const char* key : keys) codes.push_back(XKeysymToKeycode(display, XStringToKeysym(key)));
  for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, 0);
  for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
    XTestFakeKeyEvent(display, *code, False, 0);
  }
  XSync(display, False);
  XCloseDisplay(display);
}

// What the script gives in the page, as text; empty when it gave nothing.
std::string page_says(WebKitWebView* view, const std::string& script) {
  struct Answer {
    bool done = false;
    std::string text;
  } answer;
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* a = static_cast<Answer*>(data);
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        if (value != nullptr) {
          char* text = jsc_value_to_string(value);
          a->text = text ? text : "";
          g_free(text);
          g_object_unref(value);
        }
        a->done = true;
      },
      &answer);
  EXPECT_TRUE(run_until([&] { return answer.done; }));
  return answer.text;
}

// In a detached account's window, the keys that act on "the account" act on
// that window's account: its zoom steps (and is kept as the account's), and
// Ctrl+F opens a find field in that window, which searches that page as the
// person types, Enter and Shift+Enter going to the next and the previous
// match; closed with Escape, it hands the keyboard back to the field the
// person writes in.
// The main window's active account is left as it was, and none of these
// keys reaches the main window.
TEST_F(ServicePages, KeysInADetachedWindowActOnItsOwnAccount) {
  RunningActor running(*host);
  auto own = host->spec("0123456789abcdef0123456789abcd02", service.url("/desk"), 16);
  auto shown = host->spec("0123456789abcdef0123456789abcd03", service.url("/plain"), 17);
  for (auto [spec, name] : {std::pair{&own, "Tach"}, {&shown, "Chinh"}}) {
    auto made = running.create(*spec, name);
    ASSERT_TRUE(made) << made.error().text();
  }
  auto detached = running.request(
      vardeko_core::sessions::Cmd{vardeko_core::sessions::cmd::Detach{own.account}});
  ASSERT_TRUE(detached) << detached.error().text();
  ASSERT_EQ(running.actor->snapshot().sessions.active, shown.account);
  WebKitWebView* view = nullptr;
  ASSERT_TRUE(run_until([&] {
    auto label = host->hosts->webview(own.account);
    view = label ? host->shell->view(*label) : nullptr;
    return view != nullptr && title_of(view).starts_with("desk ");
  }));
  WebKitWebView* main_view = host->shell->view(*host->hosts->webview(shown.account));
  ASSERT_NE(main_view, nullptr);
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  ASSERT_TRUE(run_until([&] { return viewable(window); }));
  gtk_window_move(GTK_WINDOW(window), 300, 60);
  ASSERT_TRUE(run_until([&] { return place_of(window).x == 300; }));
  // Whatever reaches the menu's click handler from these keys.
  struct Clicks final : shell::menu::ClickSink {
    std::vector<std::string> ids;
    void clicked(std::string_view id) override { ids.emplace_back(id); }
    void standard(shell::menu::Standard) override { ids.emplace_back("standard"); }
  } clicks;
  shell::menu::set_click_sink(&clicks);

  // The person writes in a field of the page, below a word found three times.
  host->evaluate(own.account.str(),
                 "document.body.insertAdjacentHTML('afterbegin',"
                 " '<h1>Inbox</h1><p>inbox 2</p><p>INBOX 3</p>');"
                 "window.f = document.createElement('input');"
                 "f.style = 'position:fixed;left:400px;top:300px;width:200px;height:30px';"
                 "document.body.appendChild(f);");
  ASSERT_TRUE(run_until([&] { return page_says(view, "String(!!window.f)") == "true"; }));
  gtk_window_present(GTK_WINDOW(window));
  click_on_screen(GTK_WIDGET(view), 450, 315);
  ASSERT_TRUE(run_until([&] { return title_of(view).ends_with("clicked"); })) << title_of(view);
  press_keys({"a"});
  ASSERT_TRUE(run_until([&] { return title_of(view).ends_with("key a"); })) << title_of(view);

  auto zoom_of = [&](const AccountId& id) {
    for (const auto& a : running.actor->snapshot().accounts.accounts) {
      if (a.id == id) return static_cast<int>(a.zoom);
    }
    return -1;
  };
  struct Step {
    const char* key;
    int zoom;
  };
  for (const Step& step :
       {Step{"equal", 110}, Step{"equal", 120}, Step{"minus", 110}, Step{"0", 100}}) {
    SCOPED_TRACE(step.key);
    press_together({"Control_L", step.key});
    EXPECT_TRUE(run_until([&] { return zoom_of(own.account) == step.zoom; }))
        << zoom_of(own.account);
    EXPECT_TRUE(run_until([&] {
      return std::abs(webkit_web_view_get_zoom_level(view) - step.zoom / 100.0) < 1e-6;
    })) << webkit_web_view_get_zoom_level(view);
    EXPECT_EQ(zoom_of(shown.account), 100);
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(main_view), 1.0);
  }

  // Ctrl+F: the window's own find field, with the keyboard.
  press_together({"Control_L", "f"});
  GtkWidget* field = nullptr;
  ASSERT_TRUE(run_until([&] {
    field = find_widget(window, [](GtkWidget* w) { return GTK_IS_SEARCH_ENTRY(w); });
    return field != nullptr && gtk_widget_get_mapped(field) && gtk_widget_has_focus(field);
  }));
  EXPECT_STREQ(gtk_entry_get_placeholder_text(GTK_ENTRY(field)), "Tìm trong trang");
  // The match the engine finds in this page, as the person types.
  WebKitFindController* find = webkit_web_view_get_find_controller(view);
  guint found = 0;
  const gulong on_found = g_signal_connect(
      find, "found-text", G_CALLBACK(+[](WebKitFindController*, guint count, gpointer data) {
        *static_cast<guint*>(data) = count;
      }),
      &found);
  press_keys({"i", "n", "b", "o", "x"});
  ASSERT_TRUE(run_until([&] {
    return std::string(gtk_entry_get_text(GTK_ENTRY(field))) == "inbox";
  })) << gtk_entry_get_text(GTK_ENTRY(field));
  EXPECT_TRUE(run_until([&] { return found == 3; })) << found;
  const std::string field_and_selection = "f.value + ', selected [' + getSelection() + ']'";
  auto selected = [&](const std::string& match) {
    return run_until(
        [&] { return page_says(view, field_and_selection) == "a, selected [" + match + "]"; });
  };
  EXPECT_TRUE(selected("Inbox")) << page_says(view, field_and_selection);
  // Enter goes to the next match, Shift+Enter back to the one before.
  press_keys({"Return"});
  EXPECT_TRUE(selected("inbox")) << page_says(view, field_and_selection);
  press_keys({"Return"});
  EXPECT_TRUE(selected("INBOX")) << page_says(view, field_and_selection);
  press_together({"Shift_L", "Return"});
  EXPECT_TRUE(selected("inbox")) << page_says(view, field_and_selection);
  g_signal_handler_disconnect(find, on_found);

  // Escape closes it; the next keys land in the page's field, and the match is gone.
  press_keys({"Escape"});
  EXPECT_TRUE(run_until([&] { return !gtk_widget_get_mapped(field); }));
  // Once the page knows it has the keyboard again; a key the engine gets
  // before that (within some 20 ms) is dropped.
  EXPECT_TRUE(run_until([&] { return page_says(view, "String(document.hasFocus())") == "true"; }));
  press_keys({"b"});
  EXPECT_TRUE(run_until([&] { return page_says(view, field_and_selection) == "ab, selected []"; }))
      << page_says(view, field_and_selection);

  shell::menu::set_click_sink(nullptr);
  EXPECT_EQ(clicks.ids, std::vector<std::string>{});
  EXPECT_EQ(zoom_of(shown.account), 100);
  host->hosts->destroy(own.account);
}

}  // namespace
}  // namespace vardeko_lib::webview

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gtk_init_check(&argc, &argv);
  return RUN_ALL_TESTS();
}
