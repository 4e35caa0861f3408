#include "app/host/run.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/host/logging/init.h"
#include "app/host/logging/logger.h"
#include "app/host/setup.h"
#include "app/host/shell/application.h"
#include "platform/open_file_limit.h"

namespace vardeko_lib::run {

namespace {

struct ContextJob {
  const std::function<std::expected<AppContext, std::string>()>* build;
  std::optional<std::expected<AppContext, std::string>> result;
};

void* context_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  // An exception must not end the process from this thread: it is a context
  // that could not be built, which ends the start with its own exit code.
  try {
    job->result = (*job->build)();
  } catch (const std::exception& e) {
    job->result = std::unexpected(std::string(e.what()));
  } catch (...) {
    job->result = std::unexpected(std::string("unknown exception"));
  }
  return nullptr;
}

}  // namespace

std::expected<std::expected<AppContext, std::string>, std::string> on_context_thread(
    const std::function<std::expected<AppContext, std::string>()>& build) {
  ContextJob job{&build, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

namespace {

// The application whose state a lost display must still write.
shell::Application* display_owner = nullptr;

// The X display is gone (the session ended, the server died): the main loop
// cannot go on, but the stop path can, since the actor's shutdown needs
// nothing from the main thread. Xlib ends the process when this returns, so
// it ends it itself, as the quit item would, with the status of an exit
// already asked for.
int on_display_lost(Display*) {
  static const char kLost[] = "display connection lost: stopping\n";
  (void)!write(STDERR_FILENO, kLost, sizeof kLost - 1);
  int status = 0;
  if (display_owner != nullptr) {
    logging::log(logging::Level::Warn, "vardeko_lib::run", "display lost, stopping");
    if (!display_owner->exiting) {
      display_owner->exiting = true;
      display_owner->exit_code = 0;
      display_owner->exit_asked_at = std::chrono::steady_clock::now();
    }
    status = display_owner->exit_code;
    if (display_owner->actor) display_owner->actor->shutdown_blocking();
  }
  _exit(status);
}

// GTK installs its own handler when it opens the display, which ends the
// process without the stop path; ours replaces it.
void watch_display_loss(shell::Application& app) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  display_owner = &app;
  XSetIOErrorHandler(&on_display_lost);
#else
  (void)app;
#endif
}

void on_activate(GApplication*, gpointer data) {
  auto& app = *static_cast<shell::Application*>(data);
  if (app.set_up) {
    // A second launch activates the running instance; GTK does not hand its
    // arguments over (only the program's path is ever passed to GTK).
    on_second_instance(app, {}, {});
    return;
  }
  app.set_up = true;
  watch_display_loss(app);
  if (auto done = setup::setup(app); !done) {
    std::string message = "Failed to setup app: " + done.error();
    if (logging::current() != nullptr) {
      logging::fatal_error_hook(message);
    } else {
      std::fprintf(stderr, "%s\n", message.c_str());
    }
    app.exiting = true;
    app.exit_code = 1;
    g_application_quit(G_APPLICATION(app.gtk));
  }
}

// SIGINT, SIGTERM and SIGHUP end the application the same way as its quit item.
gboolean on_stop_signal(gpointer data) {
  static_cast<shell::Application*>(data)->request_exit(0);
  return G_SOURCE_CONTINUE;
}


}  // namespace

void on_second_instance(shell::Application& app, const std::vector<std::string>&,
                        const std::string&) {
  logging::log(logging::Level::Info, "vardeko_lib::run", "second launch: revealing the window");
  app.reveal();
}

void on_run_event(shell::Application& app, RunEvent event) {
  switch (event) {
    case RunEvent::ExitRequested:
      // The exit is never prevented: it proceeds once the actor has
      // acknowledged, the wait has run out, or when there is no actor yet.
      if (app.actor) app.actor->shutdown_blocking();
      break;
    case RunEvent::Reopen:
      app.reveal();
      break;
  }
}

int run(int argc, char** argv) {
  // First, so that every thread and process started from here on has it.
  vardeko_platform::raise_open_file_limit();
  std::vector<std::string> args(argv, argv + argc);
  auto context = on_context_thread(inner);
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().c_str());
    std::abort();
  }
  if (!*context) {
    std::fprintf(stderr, "the application context failed while it was being created: %s\n",
                 context->error().c_str());
    return 101;
  }

  auto app = std::make_unique<shell::Application>(std::move(**context), std::move(args));
  g_set_prgname(app->context.config.executable_name.c_str());
  g_set_application_name(app->context.config.product_name.c_str());
  // Unique by default: a second launch activates this instance and ends.
  app->gtk = gtk_application_new(app->context.config.identifier.c_str(),
                                 G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(app->gtk, "activate", G_CALLBACK(&on_activate), app.get());
  shell::menu::set_click_sink(app.get());
  guint stop_int = g_unix_signal_add(SIGINT, &on_stop_signal, app.get());
  guint stop_term = g_unix_signal_add(SIGTERM, &on_stop_signal, app.get());
  guint stop_hup = g_unix_signal_add(SIGHUP, &on_stop_signal, app.get());

  // GTK refuses arguments it does not know, "--autostart" among them; they
  // were read above.
  char* gtk_argv[] = {argv[0], nullptr};
  int status = g_application_run(G_APPLICATION(app->gtk), 1, gtk_argv);
  if (app->exiting) status = app->exit_code;
  g_source_remove(stop_int);
  g_source_remove(stop_term);
  g_source_remove(stop_hup);
  // The process ends within the stop path's 3 s whatever still runs (a
  // probe, a keychain or notification call, an export): work that has not
  // ended by then is left, not waited for.
  if (!app->shut_down(app->stop_deadline())) {
    logging::log(logging::Level::Warn, "vardeko_lib::run", "work still running at exit, left");
    display_owner = nullptr;
    _exit(status);
  }
  display_owner = nullptr;
  return status;
}

}  // namespace vardeko_lib::run
