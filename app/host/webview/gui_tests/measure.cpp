// Measures what the service web views cost: the proportional set size (PSS) of
// the whole process tree with 0, 1 and 3 accounts awake on a local page, and
// the time from the start of the program to the first account's page loaded.
// Not a test: run it by hand on a display (tests/session/run.sh), on
// a build without sanitizers.
#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "app/host/webview/gtk_view_shell.h"
#include "app/host/webview/service_webviews.h"
#include "core/recipes/recipe.h"

namespace {

using namespace vardeko_lib::webview;
using Clock = std::chrono::steady_clock;
// Set during static initialization, before main runs, so the startup figure also counts gtk_init
// and everything done before the first page loads.
const Clock::time_point kStart = Clock::now();

// Every path gets the same small page, titled "(1) " plus the path. SOUP_MEMORY_COPY is needed
// because body is a local string that is gone once the handler returns.
void serve(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer) {
  std::string body = "<!doctype html><title>(1) " + std::string(path) +
                     "</title><body><h1>Chat</h1><p>Xin chào</p></body>";
  soup_server_message_set_status(msg, 200, nullptr);
  soup_server_message_set_response(msg, "text/html; charset=utf-8", SOUP_MEMORY_COPY, body.data(),
                                   body.size());
}

// PSS in KiB of the process and all its descendants.
long tree_pss_kib(int root) {
  // Maps each running pid to its parent pid, read from /proc/<pid>/stat.
  std::map<int, int> parent;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Skips entries of /proc that are not pids, such as "self".
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The command name sits in parentheses and may itself hold spaces or ')', so the fields are
    // read after the last ')'. For example, "812 (Web Content) S 800 …" leaves "S 800 …", which
    // gives state S and ppid 800.
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    int ppid;
    rest >> state >> ppid;
    parent[std::stoi(name)] = ppid;
  }
  std::set<int> tree{root};
  // Repeats whole passes until one adds nothing. The map is ordered by pid, so a pass can reach a
  // grandchild before its parent has joined the tree.
  for (bool grew = true; grew;) {
    grew = false;
    for (auto [pid, ppid] : parent) {
      if (tree.contains(ppid) && tree.insert(pid).second) grew = true;
    }
  }
  long total = 0;
  for (int pid : tree) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value;
    std::string unit;
    // Reads tokens until "Pss:", takes the kB figure after it, and skips every other line whole. A
    // process that has exited leaves an unreadable file and adds nothing.
    while (rollup >> key) {
      if (key == "Pss:") {
        rollup >> value >> unit;
        total += value;
        break;
      }
      rollup.ignore(1 << 20, '\n');
    }
  }
  return total;
}

// Polls the main loop without blocking, so the deadline holds even when no events come, and sleeps
// 2 ms on idle passes instead of spinning.
void run_for(std::chrono::milliseconds span) {
  auto until = Clock::now() + span;
  while (Clock::now() < until) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  SoupServer* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server, nullptr, serve, nullptr, nullptr);
  // Port 0 lets the system pick a free port, which is then read back from the server's first URI.
  soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
  GSList* uris = soup_server_get_uris(server);
  const int port = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1024, 700);
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(window), overlay);
  vardeko_lib::webview::AccountLayer layer(GTK_OVERLAY(overlay));
  gtk_widget_show_all(window);

  GtkShellHooks hooks;
  // The layer is declared before shell and hosts, so it is destroyed after them.
  hooks.account_layer = [&layer] { return &layer; };
  hooks.add_capability = [](vardeko_lib::permissions::Capability) -> Outcome { return {}; };
  const char* data = std::getenv("XDG_DATA_HOME");
  hooks.data_folder = std::filesystem::path(data ? data : "/tmp") / "vardeko-measure";
  GtkViewShell shell(std::move(hooks));
  ServiceWebviews hosts(shell);
  const auto catalog = vardeko_core::recipes::Catalog::builtin();

  // Counts LoadFinished commands from every account together, not per account.
  int finished = 0;
  auto create = [&](int n) {
    WebviewSpec spec;
    spec.account = AccountId("m" + std::to_string(n));
    spec.recipe = *catalog.find("custom");
    spec.url = "http://127.0.0.1:" + std::to_string(port) + "/account-" + std::to_string(n);
    vardeko_core::kernel::Uuid bytes{};
    // Bytes 0x40, 0x41 and 0x42 give each account its own profile, and so its own data store.
    bytes.fill(static_cast<std::uint8_t>(0x40 + n));
    spec.profile = vardeko_core::kernel::ProfileId(bytes);
    spec.rect = {0, 0, 1024, 700};
    spec.visible = n == 0;
    auto created = hosts.create(spec, [&](vardeko_core::app::Command c) {
      namespace sessions = vardeko_core::sessions;
      if (auto* s = std::get_if<sessions::Cmd>(&c); s && std::holds_alternative<sessions::cmd::LoadFinished>(*s)) {
        ++finished;
      }
    });
    if (!created) std::fprintf(stderr, "create failed: %s\n", created.error().text().c_str());
  };
  // Has no deadline: it returns only once that many loads have finished in all.
  auto settle = [&](int wanted) {
    while (finished < wanted) {
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
  };

  // "startup": only the time from the program's start to the first page.
  if (argc > 1 && std::string(argv[1]) == "startup") {
    create(0);
    settle(1);
    const auto first = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - kStart);
    std::printf("first account's page loaded %lld ms after the program started\n",
                static_cast<long long>(first.count()));
    return 0;
  }
  // Lets startup work settle before the baseline with no accounts is taken.
  run_for(std::chrono::milliseconds(1500));
  // Integer division turns KiB into whole MiB, dropping the remainder.
  std::printf("accounts 0: PSS %ld MiB\n", tree_pss_kib(getpid()) / 1024);
  create(0);
  settle(1);
  run_for(std::chrono::milliseconds(2000));
  std::printf("accounts 1: PSS %ld MiB\n", tree_pss_kib(getpid()) / 1024);
  create(1);
  create(2);
  // The counter is cumulative: 1 from account 0 plus the two new loads makes 3.
  settle(3);
  run_for(std::chrono::milliseconds(2000));
  std::printf("accounts 3: PSS %ld MiB\n", tree_pss_kib(getpid()) / 1024);
  return 0;
}
