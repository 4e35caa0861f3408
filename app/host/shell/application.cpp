#include "app/host/shell/application.h"

#include <webkit2/webkit2.h>

#include <algorithm>

#include "app/host/run.h"
#include "platform/context_thread.h"

namespace vardeko_lib::shell {

bool autostarted(const std::vector<std::string>& args) {
  return std::ranges::any_of(args, [](const std::string& a) { return a == kAutostartArgument; });
}

Application::Application(AppContext ctx, std::vector<std::string> arguments)
    : context(std::move(ctx)),
      args(std::move(arguments)),
      ipc(context.permissions),
      paths(context.config.identifier) {}

Application::~Application() {
  menu::set_click_sink(nullptr);
  main.close();
}

desktop::App Application::desktop() {
  return desktop::App{
      .main = &main,
      .runtime = runtime.get(),
      .windows = window.get(),
      .tray = tray ? static_cast<desktop::Tray*>(tray.get()) : &no_tray_,
      .webviews = webviews.get(),
      .stores = stores.get(),
      .opener = &opener,
      .system = system ? &system->services() : nullptr,
      .info = &info,
  };
}

namespace {

// A modal dialog (a page's print dialog) runs a loop of its own inside the
// main loop, which then cannot return: each one is answered as if closed.
void close_modal_dialogs() {
  GList* toplevels = gtk_window_list_toplevels();
  g_list_foreach(toplevels, [](gpointer window, gpointer) { g_object_ref(window); }, nullptr);
  for (GList* l = toplevels; l != nullptr; l = l->next) {
    if (GTK_IS_DIALOG(l->data) && gtk_window_get_modal(GTK_WINDOW(l->data))) {
      gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_DELETE_EVENT);
    }
  }
  g_list_free_full(toplevels, g_object_unref);
}

}  // namespace

void Application::request_exit(int code) {
  if (exiting) return;
  exiting = true;
  exit_code = code;
  exit_asked_at = std::chrono::steady_clock::now();
  watchdog.arm(stop_deadline(), code);
  run::on_run_event(*this, run::RunEvent::ExitRequested);
  close_modal_dialogs();
  g_application_quit(G_APPLICATION(gtk));
}

std::chrono::steady_clock::time_point Application::stop_deadline() const {
  return exit_asked_at.value_or(std::chrono::steady_clock::now()) + actor::kShutdownWait;
}

bool Application::shut_down(std::chrono::steady_clock::time_point deadline) {
  if (actor) actor->stop();
  // The keychain and the notification server may still answer, on threads of
  // their own: first nothing they answer starts work on the run time, then
  // nothing they answer reaches the program at all, before the run time and
  // everything else goes.
  if (system) system->stop_requests();
  if (!vardeko_platform::answer_gate().close(deadline)) return false;
  if (runtime && !runtime->stop(deadline)) return false;
  runtime.reset();
  // Probes and exports run on the blocking pool: only now may their services go.
  system.reset();
  main.close();
  webviews.reset();
  view_shell.reset();
  tray.reset();
  window.reset();
  if (gtk != nullptr) g_object_unref(gtk);
  gtk = nullptr;
  return true;
}

void Application::send_action(UiAction action) {
  if (window) window->send_action(action);
}

void Application::reveal() {
  if (window) window->reveal();
}

void Application::post(vardeko_core::app::MenuCmd cmd) {
  // Before setup has registered the actor there is nobody to take it.
  if (actor) actor->inbox().send(vardeko_core::app::command::Menu{std::move(cmd)});
}

void Application::clicked(std::string_view id) { menu::on_event(*this, id); }

void Application::standard(menu::Standard which) {
  if (!window) return;
  GtkWindow* main_window = window->window();
  GtkWidget* focus = gtk_window_get_focus(main_window);
  auto edit = [focus](const char* command) {
    if (focus != nullptr && WEBKIT_IS_WEB_VIEW(focus)) {
      webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(focus), command);
    }
  };
  switch (which) {
    case menu::Standard::About:
      gtk_show_about_dialog(main_window, "program-name", "Vardeko", nullptr);
      break;
    case menu::Standard::Hide:
      gtk_widget_hide(GTK_WIDGET(main_window));
      break;
    case menu::Standard::HideOthers:
      // Other applications' windows are not ours to hide on this desktop.
      break;
    case menu::Standard::ShowAll:
      window->reveal();
      break;
    case menu::Standard::Quit:
      request_exit(0);
      break;
    case menu::Standard::Undo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
    case menu::Standard::Redo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
    case menu::Standard::Cut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
    case menu::Standard::Copy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
    case menu::Standard::Paste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
    case menu::Standard::SelectAll: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
    case menu::Standard::Minimize:
      gtk_window_iconify(main_window);
      break;
    case menu::Standard::FullScreen:
      menu::toggle_full_screen(main_window);
      break;
  }
}

}  // namespace vardeko_lib::shell
