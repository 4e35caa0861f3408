#include "app/host/setup.h"

#include <glib.h>

#include "app/host/logging/init.h"
#include "app/host/logging/logger.h"
#include "app/host/shell/application.h"
#include "app/host/shell/ipc_script.h"
#include "app/host/shell/ipc_transport.h"
#include "core/app/core.h"
#include "core/infra/json_store.h"
#include "core/recipes/recipe.h"
#include "platform/log.h"
#include "platform/screen_lock.h"
#include "platform/secrets.h"
#include "platform/system.h"

namespace vardeko_lib::setup {

namespace {

namespace app = vardeko_core::app;
using logging::Level;

constexpr std::string_view kTarget = "vardeko_lib::setup";

// The platform layer's lines go into the one log, under its own target.
void forward_platform_log() {
  vardeko_platform::set_log_sink([](vardeko_platform::LogLevel level, std::string_view message,
                                    const std::vector<vardeko_platform::LogField>& fields) {
    Level ours = level == vardeko_platform::LogLevel::Error  ? Level::Error
                 : level == vardeko_platform::LogLevel::Warn ? Level::Warn
                 : level == vardeko_platform::LogLevel::Info ? Level::Info
                                                             : Level::Debug;
    if (!logging::enabled(ours, "vardeko_platform")) return;
    std::vector<logging::Field> ours_fields;
    for (const auto& [name, value] : fields) ours_fields.push_back({name, value});
    if (auto* logger = logging::current()) {
      logger->log(ours, "vardeko_platform", message, ours_fields);
    }
  });
}

// Where the tray's icon is written for the indicator's host to read.
std::filesystem::path tray_icon_folder(const std::string& app_id) {
  return std::filesystem::path(g_get_user_runtime_dir()) / app_id / "icons";
}

}  // namespace

void on_screen_locked(const actor::Inbox& inbox) {
  inbox.send(vardeko_core::security::Cmd{vardeko_core::security::cmd::ScreenLocked{}});
}

std::expected<void, std::string> setup(shell::Application& a) {
  // 1, 2: logging first; every failure after this is logged.
  auto log_dir = a.paths.log_dir();
  if (!log_dir) return std::unexpected(log_dir.error());
  logging::init(*log_dir);
  forward_platform_log();

  // 3, 4: the saved state; a state that cannot be read never stops start-up.
  auto data_dir = a.paths.data_dir();
  if (!data_dir) return std::unexpected(data_dir.error());
  g_mkdir_with_parents(data_dir->c_str(), 0700);
  auto store = std::make_shared<vardeko_core::infra::JsonStore>(*data_dir);
  bool state_was_read = true;
  app::Persisted persisted;
  if (auto loaded = store->load()) {
    persisted = std::move(*loaded);
  } else {
    logging::log(Level::Error, kTarget, "state unreadable, quarantining",
                 {{"error", loaded.error().text()}});
    store->quarantine();
    persisted = app::Persisted::make_default();
    state_was_read = false;
  }
  a.stores = std::make_unique<shell::ProfileDataStores>(*data_dir);

  // 5, 6: the main window, hidden only for a start at login with startHidden.
  bool visible = !(shell::autostarted(a.args) && persisted.settings.start_hidden);
  auto window = shell::MainWindow::create(shell::WindowSetup{
      .app = a.gtk,
      .main = &a.main,
      .assets = &a.assets,
      .router = &a.router,
      .events = &a.ipc.events(),
      .icon = a.context.window_icon,
      .app_id = a.context.config.identifier,
      .visible = visible,
  });
  if (!window) return std::unexpected(window.error());
  a.window = std::move(*window);

  // The accounts' web views go into the main window's layer, above the front end.
  a.view_shell = std::make_unique<webview::GtkViewShell>(webview::GtkShellHooks{
      .account_layer = [&a] { return a.window ? a.window->account_layer() : nullptr; },
      .attach_ipc =
          [&a](WebKitWebView* view, const std::string& label) -> webview::Outcome {
            shell::attach_page_ipc(view, label, a.router, a.main);
            return {};
          },
      .frame_bootstrap = std::string(shell::ipc_frame_bootstrap()),
      .add_capability =
          [authority = a.context.permissions](permissions::Capability capability) {
            return authority->add(std::move(capability));
          },
      .read_secret = [](const std::string& key) { return vardeko_platform::secrets::get(key); },
      .window_shortcuts =
          [](webview::PageKeys page) { return shell::menu::gtk_window_shortcuts(std::move(page)); },
      .dialog_shortcuts = [] { return shell::menu::gtk_quit_shortcut(); },
      .open_outside = [&a](const std::string& url) { return a.opener.open(url); },
      .downloads_folder = [&a] { return a.paths.download_dir(); },
      .data_folder = *data_dir,
  });
  a.webviews = std::make_unique<webview::ServiceWebviews>(*a.view_shell);

  // The system services; a notification's click opens its account's page.
  a.system = std::make_unique<system::LinuxSystem>(system::LinuxSetup{
      .runtime = a.runtime.get(),
      .main = &a.main,
      .windows = a.window.get(),
      .paths = &a.paths,
      .opener = &a.opener,
      .product_name = a.context.config.product_name,
      .app_id = a.context.config.identifier,
      .toggle_window = [&a] { if (a.window) a.window->toggle(); },
      .notification_clicked =
          [&a](const vardeko_core::kernel::AccountId& id, const std::string& tag) {
            if (a.webviews) a.webviews->notification_clicked(id, tag);
          },
  });

  // 7: the tray; without one the application runs on.
  if (auto tray = shell::tray::TrayIcon::create(tray_icon_folder(a.context.config.identifier))) {
    a.tray = std::move(*tray);
  } else {
    logging::log(Level::Warn, kTarget, "tray icon unavailable", {{"error", tray.error()}});
  }

  // 8: held for the life of the process, never ended.
  static const auto keep_awake = vardeko_platform::keep_awake();
  (void)keep_awake;

  // 9, 10: the core and its actor.
  auto catalog =
      std::make_shared<const vardeko_core::recipes::Catalog>(vardeko_core::recipes::Catalog::builtin());
  app::Core core(std::move(persisted), std::move(catalog));
  auto actor = actor::Actor::start(a.desktop(), std::move(core), store, state_was_read);

  // 11: notification clicks; 12: screen lock and sleep.
  a.system->services().listen_notification_clicks(actor.inbox());
  vardeko_platform::on_screen_lock([inbox = actor.inbox()] { on_screen_locked(inbox); });

  // 13: Boot, with the offset read before the idle time.
  vardeko_core::kernel::Env env;
  env.utc_offset_min = a.info.utc_offset_minutes();
  env.idle_secs = a.info.idle_seconds();
  actor.inbox().send(app::command::Boot{env});

  // 14: registered last. The pages' calls that waited for it are handled now.
  a.actor = actor;
  a.ipc.set_actor(actor);
  a.router.open([&ipc = a.ipc](ipc::Call call, ipc::Respond respond) {
    ipc.invoke(std::move(call), std::move(respond));
  });
  return {};
}

}  // namespace vardeko_lib::setup
