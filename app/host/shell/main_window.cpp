#include "app/host/shell/main_window.h"

#include <libsoup/soup.h>

#include "app/host/context/config.h"
#include "app/host/context/permissions.h"
#include "app/host/logging/logger.h"
#include "app/host/shell/ipc_script.h"
#include "app/host/shell/ipc_transport.h"
#include "app/host/shell/menu_gtk.h"
#include "app/host/webview/uncovered_repaint.h"

namespace vardeko_lib::shell {

namespace {

using logging::Level;
namespace kernel = vardeko_core::kernel;

constexpr std::string_view kTarget = "vardeko_lib::shell";

}  // namespace

std::expected<std::unique_ptr<MainWindow>, std::string> MainWindow::create(
    const WindowSetup& setup) {
  std::unique_ptr<MainWindow> w(new MainWindow(setup));

  // The front end's own web context: its scheme is served from memory and
  // keeps no website data on disk.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  w->context_ = WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, nullptr));
  g_object_unref(data);
  // Its cache model stays the engine's default: the model is one value for the
  // whole process, and a lighter one here would turn off the HTTP disk cache of
  // every account, which then downloads its web client again at every start.
  const std::string scheme(config::kAssetScheme);
  webkit_web_context_register_uri_scheme(w->context_, scheme.c_str(), &on_scheme_request,
                                         w.get(), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(w->context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  w->content_ = webkit_user_content_manager_new();
  w->view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", w->context_,
                                          "user-content-manager", w->content_, nullptr));
  if (w->view_ == nullptr) return std::unexpected("the front-end web view could not be created");
  g_object_ref_sink(w->view_);
  // The IPC transport: the bootstrap before any page script, and the handler
  // that answers through a reply.
  if (auto attached = attach_ipc(w->view_, std::string(kShellLabel), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 *setup.router, *setup.main);
      !attached) {
    return std::unexpected(attached.error());
  }
  WebKitSettings* settings = webkit_web_view_get_settings(w->view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  const GdkRGBA transparent{0, 0, 0, 0};
  webkit_web_view_set_background_color(w->view_, &transparent);
  g_signal_connect(w->view_, "decide-policy", G_CALLBACK(&on_decide_policy), w.get());
  g_signal_connect(w->view_, "load-changed", G_CALLBACK(&on_load_changed), w.get());
  g_signal_connect(w->view_, "load-failed", G_CALLBACK(&on_load_failed), w.get());
  g_signal_connect(w->view_, "web-process-terminated", G_CALLBACK(&on_web_process_terminated),
                   w.get());

  GtkWidget* window = gtk_application_window_new(setup.app);
  if (window == nullptr) return std::unexpected("the main window could not be created");
  w->window_ = GTK_WINDOW(window);
  gtk_widget_set_name(window, std::string(kWindowLabel).c_str());
  gtk_window_set_title(w->window_, "Vardeko");
  // Where a window over it moved away, the front end and the accounts draw
  // again at once, also without a compositing manager.
  webview::repaint_whole_when_uncovered(w->window_);

  GBytes* icon_bytes = g_bytes_new_static(setup.icon.data(), setup.icon.size());
  GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(
      icon_bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(config::kWindowIconSide),
      static_cast<int>(config::kWindowIconSide), static_cast<int>(config::kWindowIconSide * 4));
  g_bytes_unref(icon_bytes);
  gtk_window_set_icon(w->window_, icon);
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);

  w->accel_ = gtk_accel_group_new();
  gtk_window_add_accel_group(w->window_, w->accel_);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* menu_bar = menu::gtk_menu_bar(w->accel_);
  gtk_box_pack_start(GTK_BOX(box), menu_bar, FALSE, FALSE, 0);
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(w->view_));
  w->layer_ = std::make_unique<webview::AccountLayer>(GTK_OVERLAY(overlay));
  gtk_box_pack_start(GTK_BOX(box), overlay, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  // The sizes are the content's; the menu bar comes on top of them.
  int bar_height = 0;
  gtk_widget_get_preferred_height(menu_bar, nullptr, &bar_height);
  gtk_window_set_default_size(w->window_, kWidth, kHeight + bar_height);
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight + bar_height;
  gtk_window_set_geometry_hints(w->window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  g_signal_connect(window, "delete-event", G_CALLBACK(&on_delete), w.get());
  // After the menu bar is in the window, so that its own key handler (F10) still comes first.
  g_signal_connect(window, "key-press-event", G_CALLBACK(&on_key_press), w.get());

  // There is no blur-behind material for a window on this desktop.
  logging::log(Level::Warn, kTarget, "vibrancy unavailable",
               {{"error", "no visual-effect material on this desktop"}});

  webkit_web_view_load_uri(w->view_, assets::kIndexUrl.data());
  gtk_widget_show_all(box);
  if (setup.visible) gtk_window_present(w->window_);
  return w;
}

MainWindow::~MainWindow() {
  *self_ = nullptr;
  if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
  if (content_ != nullptr) {
    g_signal_handlers_disconnect_by_data(content_, this);
    webkit_user_content_manager_unregister_script_message_handler(
        content_, std::string(kMessageHandler).c_str());
  }
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
  if (view_ != nullptr) g_object_unref(view_);
  if (accel_ != nullptr) g_object_unref(accel_);
  if (content_ != nullptr) g_object_unref(content_);
  if (context_ != nullptr) g_object_unref(context_);
  if (session_bus_ != nullptr) g_object_unref(session_bus_);
}

std::expected<void, std::string> MainWindow::emit(std::string_view label, std::string_view event,
                                                  std::string payload) {
  if (label != kShellLabel) {
    return std::unexpected("no web view labelled " + std::string(label));
  }
  // The host's own view messages: only their form is checked, so the cheaper
  // parse without the search for keys given twice does.
  auto json = kernel::parse(payload, 128, kernel::DuplicateKeys::LastWins);
  if (!json) return std::unexpected("the payload is not JSON: " + json.error());
  std::weak_ptr<MainWindow*> weak = self_;
  // Written anew by our own writer: only well-formed JSON ever goes into a script.
  return setup_.main->post([weak, label = std::string(label), event = std::string(event),
                            text = kernel::dump(*json)] {
    if (auto self = weak.lock(); self && *self) (*self)->deliver(label, event, text);
  });
}

void MainWindow::deliver(const std::string& label, const std::string& event,
                         const std::string& payload) {
  for (const auto& subscription : setup_.events->of(label, event)) {
    const std::string script =
        ipc::fire_script(subscription.handler, event, subscription.id, payload);
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

void MainWindow::reveal() {
  std::weak_ptr<MainWindow*> weak = self_;
  setup_.main->run_or_post([weak] {
    auto self = weak.lock();
    if (!self || !*self) return;
    GtkWindow* window = (*self)->window_;
    gtk_window_deiconify(window);
    gtk_widget_show(GTK_WIDGET(window));
    gtk_window_present(window);
  });
}

void MainWindow::toggle() {
  if (gtk_widget_get_visible(GTK_WIDGET(window_)) && gtk_window_is_active(window_)) {
    gtk_widget_hide(GTK_WIDGET(window_));
  } else {
    reveal();
  }
}

void MainWindow::focus_shell() { gtk_widget_grab_focus(GTK_WIDGET(view_)); }

void MainWindow::send_action(UiAction action) {
  reveal();
  focus_shell();
  if (auto sent = emit(kShellLabel, kActionEvent, action_payload(action)); !sent) {
    logging::log(Level::Warn, kTarget, "ui action not delivered", {{"error", sent.error()}});
  }
}

void MainWindow::set_badge(std::uint32_t count) {
  if (session_bus_ == nullptr) {
    session_bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (session_bus_ == nullptr) return;
  }
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count > 0));
  const std::string app_uri = "application://" + setup_.app_id + ".desktop";
  g_dbus_connection_emit_signal(session_bus_, nullptr, "/", "com.canonical.Unity.LauncherEntry",
                                "Update", g_variant_new("(sa{sv})", app_uri.c_str(), &properties),
                                nullptr);
}

void MainWindow::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  assets::Response answer = w->setup_.assets->serve(uri != nullptr ? uri : "");
  if (answer.status != 200) {
    logging::log(Level::Error, kTarget, "front-end asset missing", {{"error", answer.body}});
  }
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  // These headers replace all others, the content type included.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_set_content_type(headers, answer.content_type.c_str(), nullptr);
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

gboolean MainWindow::on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  GtkWindow* window = GTK_WINDOW(widget);
  if (gtk_window_get_focus(window) != GTK_WIDGET(w->view_)) return FALSE;
  // GtkWindow tries the menu's shortcuts before the focused widget. The front end
  // gets the key first instead, as a page does where this application comes from:
  // the shortcut recorder must be able to take Ctrl+K. WebKit hands a key back
  // that the page left alone, and that second pass reaches the menu.
  if (gtk_window_propagate_key_event(window, event)) return TRUE;
  if (gtk_window_activate_key(window, event)) return TRUE;
  // The rest of GtkWindow's own handling. Never let it run after this: it would
  // hand the key to the web view a second time.
  gtk_bindings_activate_event(G_OBJECT(window), event);
  return TRUE;
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // A link or a dropped file would replace the whole interface.
      if (uri != nullptr && permissions::is_local_address(uri)) return FALSE;
      logging::log(Level::Warn, kTarget, "front-end navigation refused",
                   {{"address", uri != nullptr ? uri : ""}});
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

void MainWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  if (event == WEBKIT_LOAD_COMMITTED) {
    // A new page: the callbacks of the previous one are gone.
    w->setup_.events->forget(kShellLabel);
  } else if (event == WEBKIT_LOAD_FINISHED) {
    const char* uri = webkit_web_view_get_uri(view);
    logging::log(Level::Info, kTarget, "front end loaded", {{"address", uri != nullptr ? uri : ""}});
  }
}

gboolean MainWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri,
                                    GError* error, gpointer) {
  // WebKit's own error page would run the bootstrap; show nothing instead.
  logging::log(Level::Warn, kTarget, "front end failed to load",
               {{"address", uri != nullptr ? uri : ""},
                {"error", error != nullptr ? error->message : ""}});
  return TRUE;
}

void MainWindow::on_web_process_terminated(WebKitWebView* view,
                                           WebKitWebProcessTerminationReason reason, gpointer) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  // Without its page the window would stay blank until the next start.
  logging::log(Level::Warn, kTarget, "front-end web process ended",
               {{"error", reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "memory limit"}});
  webkit_web_view_load_uri(view, assets::kIndexUrl.data());
}

gboolean MainWindow::on_delete(GtkWidget* widget, GdkEvent*, gpointer) {
  // Closing only hides: the tray, the menu and a second launch bring it back.
  gtk_widget_hide(widget);
  return TRUE;
}

}  // namespace vardeko_lib::shell
