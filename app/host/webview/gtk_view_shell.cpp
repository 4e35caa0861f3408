#include "app/host/webview/gtk_view_shell.h"

#include "app/host/logging/logger.h"
#include "app/host/webview/crash_notice.h"
#include "app/host/webview/downloads.h"
#include "app/host/webview/extension/protocol.h"
#include "app/host/webview/find_bar.h"
#include "app/host/webview/load_errors.h"
#include "app/host/webview/media_policy.h"
#include "app/host/webview/page_dialogs.h"
#include "app/host/webview/page_scripts.h"
#include "app/host/webview/page_title.h"
#include "app/host/webview/print_runs.h"
#include "app/host/webview/reload_guard.h"
#include "app/host/webview/uncovered_repaint.h"
#include "app/host/webview/user_press.h"
#include "platform/system.h"
#include "platform/webview_configuration.h"

namespace vardeko_lib::webview {

using vardeko_core::app::Command;
using vardeko_core::kernel::AccountId;

struct GtkViewShell::View {
  std::string label;
  ViewRequest request;
  WebKitWebView* web_view = nullptr;  // our own reference
  GtkWidget* window = nullptr;        // the detached window, when there is one
  GtkWidget* notice = nullptr;        // the detached window's notice bar, while it lives
  std::optional<vardeko_platform::ProxyCredentials> proxy_credentials;
  bool has_proxy = false;
  std::weak_ptr<GtkViewShell*> shell;
  // Shared with the handlers of the view's context menus, which may outlive it.
  std::shared_ptr<WindowGate> windows = std::make_shared<WindowGate>();
  ReloadGuard reload_guard;
  // A page of the service has come in since the view's process started: a
  // load that fails then leaves that page on screen, and working.
  bool page_alive = false;
  // Why the load under way failed, when it did.
  std::optional<std::string> load_failure;
  // The process ended after the load under way started: whatever that load
  // reports now, the crash or the restart speaks for it.
  bool ended_in_load = false;
  guint reload_tick = 0;             // while the guard watches a reload or a load
  GCancellable* question = nullptr;  // our reference, while the guard's question is out
  // For the answers to the guard's questions, which may come after the view is gone.
  std::shared_ptr<View*> self = std::make_shared<View*>(this);
};

namespace {

constexpr std::string_view kTarget = "vardeko_lib::webview_host";
constexpr int kDetachedWidth = 1000, kDetachedHeight = 760;
constexpr int kDetachedMinWidth = 480, kDetachedMinHeight = 400;
constexpr const char* kDownloadsWatched = "vardeko-downloads-watched";
constexpr const char* kDownloadFailed = "vardeko-download-failed";
constexpr const char* kPopupOf = "vardeko-popup-of";
// How often a watched reload is judged: a page the user kept by answering
// its leave prompt is back to ready within this.
constexpr guint kReloadTickMs = 500;

using View = GtkViewShell::View;

std::unexpected<std::string> no_view() { return std::unexpected(std::string("webview not found")); }

// One text per process: every service web view and popup shows the same agent.
WebKitSettings* service_settings() {
  static WebKitSettings* settings = [] {
    WebKitSettings* s = webkit_settings_new();
    webkit_settings_set_user_agent(s, vardeko_platform::user_agent().c_str());
    // Calls need the microphone and camera; whether a page gets them is the
    // account's media policy.
    webkit_settings_set_enable_media_stream(s, TRUE);
    webkit_settings_set_enable_webrtc(s, TRUE);
    // The window gate lets a page open a window only under the user's press,
    // and counts on the engine's popup blocker to keep a page's calls
    // without one from reaching it at all.
    webkit_settings_set_javascript_can_open_windows_automatically(s, FALSE);
    return s;
  }();
  return settings;
}

// A messenger rings for a message or a call in an account the user is not
// looking at, where no key was pressed lately: its pages play sound as a tab
// the user opened does. Whether the user is told of a message is the
// notification policy's, not the engine's.
WebKitWebsitePolicies* service_policies() {
  static WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  return policies;
}

// The menu's shortcuts in a window of our own without the menu bar.
void add_shortcuts(GtkWidget* window, const GtkShellHooks& hooks, PageKeys page) {
  if (!hooks.window_shortcuts) return;
  GtkAccelGroup* keys = hooks.window_shortcuts(std::move(page));
  gtk_window_add_accel_group(GTK_WINDOW(window), keys);
  g_object_unref(keys);
}

void post(const View* view, Command command) {
  if (view->request.post) view->request.post(std::move(command));
}

// ---- Handlers of a service web view ----------------------------------------

// Whether the view has a page of its own to reload: a reload before the
// first commit, or after a first load that failed, finds nothing to reload.
bool has_committed(View* view) {
  WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(view->web_view);
  return webkit_back_forward_list_get_current_item(history) != nullptr;
}

// Reloads the page. Before the first commit there is no page to reload: the
// account's address is loaded anew, a new request in place of one that hangs.
void load_again(View* view) {
  if (has_committed(view)) {
    webkit_web_view_reload(view->web_view);
  } else {
    webkit_web_view_load_uri(view->web_view, view->request.url.c_str());
  }
}

// The account's page or one of its popups, which run in the page's process,
// waits on the user.
bool waiting_on_user(View* view) {
  if (waits_on_user(view->web_view)) return true;
  bool waits = false;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l != nullptr && !waits; l = l->next) {
    const auto* opener = static_cast<const char*>(g_object_get_data(G_OBJECT(l->data), kPopupOf));
    if (opener == nullptr || view->label != opener) continue;
    GtkWidget* popup = gtk_bin_get_child(GTK_BIN(l->data));
    waits = WEBKIT_IS_WEB_VIEW(popup) && waits_on_user(WEBKIT_WEB_VIEW(popup));
  }
  g_list_free(toplevels);
  return waits;
}

// Nobody waits for the answer to the guard's question any more.
void drop_question(View* view) {
  if (view->question == nullptr) return;
  g_cancellable_cancel(view->question);
  g_clear_object(&view->question);
}

void stop_reload_tick(View* view) {
  if (view->reload_tick != 0) g_source_remove(view->reload_tick);
  view->reload_tick = 0;
  drop_question(view);
}

// Where a load the page started itself was going: the address of its main
// resource, known once its request has gone out, else the account's. Only a
// web address: a data: or blob: one would come in as the host's own load.
std::string own_load_target(View* view) {
  WebKitWebResource* main = webkit_web_view_get_main_resource(view->web_view);
  const char* uri = main != nullptr ? webkit_web_resource_get_uri(main) : nullptr;
  const char* scheme = uri != nullptr ? g_uri_peek_scheme(uri) : nullptr;
  if (scheme == nullptr ||
      (std::string_view(scheme) != "http" && std::string_view(scheme) != "https")) {
    return view->request.url;
  }
  return uri;
}

// Ends the page's process and loads the page again in a new one, or, for a
// load the page started itself, the page it was going to. The end asked for
// here is no crash: the account stays loading.
void restart_page(View* view, bool own_load) {
  logging::log(logging::Level::Warn, kTarget, "web process not responding, restarted",
               {{"webview", view->label}});
  const std::string target = own_load ? own_load_target(view) : std::string();
  webkit_web_view_terminate_web_process(view->web_view);
  if (own_load) {
    webkit_web_view_load_uri(view->web_view, target.c_str());
  } else {
    load_again(view);
  }
}

// The guard's question to the page's process: a script of the host's, in a
// world of its own that the page's scripts cannot reach, which a process
// runs only when its main thread does.
constexpr const char* kQuestionWorld = "vardeko-reload-guard";

struct Question {
  std::weak_ptr<View*> view;
  std::uint64_t number;
};

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Question> question(static_cast<Question*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  // A document that runs no script (a sandboxed one) is refused by the
  // process itself, which answers all the same. A reply lost with the
  // process, or one nobody waits for any more, is no answer.
  const bool answered = value != nullptr || g_error_matches(error, WEBKIT_JAVASCRIPT_ERROR,
                                                            WEBKIT_JAVASCRIPT_ERROR_SCRIPT_FAILED);
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) g_error_free(error);
  auto view = question->view.lock();
  if (answered && view) {
    (*view)->reload_guard.answered(question->number, ReloadGuard::Clock::now());
  }
}

void ask_page(View* view) {
  drop_question(view);
  view->question = g_cancellable_new();
  webkit_web_view_evaluate_javascript(view->web_view, "0", -1, kQuestionWorld, nullptr,
                                      view->question, on_answer,
                                      new Question{view->self, view->reload_guard.question()});
}

gboolean on_reload_tick(gpointer data) {
  auto* view = static_cast<View*>(data);
  namespace sessions = vardeko_core::sessions;
  // Read before the verdict, which ends the watch.
  const bool own_load = view->reload_guard.watching() && !view->reload_guard.reloading();
  switch (view->reload_guard.check(ReloadGuard::Clock::now(), waiting_on_user(view))) {
    case ReloadGuard::Verdict::Watching: return G_SOURCE_CONTINUE;
    case ReloadGuard::Verdict::Ask: ask_page(view); return G_SOURCE_CONTINUE;
    case ReloadGuard::Verdict::Again:
      // The reload once more: harmless if the process still holds the
      // first, and it brings back one the engine let go.
      drop_question(view);
      load_again(view);
      return G_SOURCE_CONTINUE;
    case ReloadGuard::Verdict::Idle: break;
    case ReloadGuard::Verdict::Kept:
      // The user stayed: the page stays as it was, loaded, and the account
      // leaves the loading mark the reload gave it.
      post(view, sessions::Cmd{sessions::cmd::LoadFinished{view->request.account}});
      break;
    case ReloadGuard::Verdict::Restart:
      restart_page(view, own_load);
      break;
  }
  view->reload_tick = 0;
  drop_question(view);
  return G_SOURCE_REMOVE;
}

// Judges what the guard watches until it is over.
void watch_loads(View* view) {
  if (view->reload_tick == 0 && view->reload_guard.watching()) {
    view->reload_tick = g_timeout_add(kReloadTickMs, on_reload_tick, view);
  }
}

// A reload waits neither for a slow server nor for a busy page nor for the
// user's answer to one of the page's dialogs: the guard ends the process only
// when it does not answer the guard's question at the end of its watch.
void reload_page(View* view) {
  load_again(view);
  view->reload_guard.reload_asked(ReloadGuard::Clock::now());
  watch_loads(view);
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* view = static_cast<View*>(data);
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    view->reload_guard.leave_prompt_shown();
  }
  return FALSE;  // the engine shows it
}

// A load that failed is no loaded page: the account shows that its page did
// not open, or, when the page the load was to replace stays, that the reload
// did not go through.
void report_load_failure(View* view, const std::string& reason) {
  const bool kept = view->page_alive;
  logging::log(logging::Level::Warn, kTarget, "page load failed",
               {{"account", view->request.account.str()},
                {"error", reason},
                {"page_kept", kept ? "true" : "false"}});
  namespace sessions = vardeko_core::sessions;
  using vardeko_core::kernel::AppError;
  using vardeko_core::kernel::ErrorCode;
  post(view, sessions::Cmd{sessions::cmd::LoadFailed{
                 view->request.account, AppError(ErrorCode::WebviewFailed, reason), kept}});
  if (view->notice != nullptr) {
    if (kept) {
      show_not_reloaded_notice(view->notice);
    } else {
      show_not_opened_notice(view->notice);
    }
  }
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* view = static_cast<View*>(data);
  namespace sessions = vardeko_core::sessions;
  if (event == WEBKIT_LOAD_STARTED) {
    view->load_failure.reset();
    view->ended_in_load = false;
    // The page's own load (a link, a form, its script) hangs in the old
    // page's handlers as a reload does, and is watched the same.
    view->reload_guard.load_started(ReloadGuard::Clock::now());
    watch_loads(view);
    post(view, sessions::Cmd{sessions::cmd::LoadStarted{view->request.account}});
  } else if (event == WEBKIT_LOAD_COMMITTED) {
    // The new page is in: the old one and its handlers are gone.
    view->page_alive = true;
    view->reload_guard.load_ended();
  } else if (event == WEBKIT_LOAD_FINISHED) {
    // A load whose process ended brought no page: the crash speaks for it.
    if (view->ended_in_load) return;
    // The engine ends a failed load as it ends one that loaded.
    if (auto failure = std::exchange(view->load_failure, std::nullopt)) {
      report_load_failure(view, *failure);
    } else {
      post(view, sessions::Cmd{sessions::cmd::LoadFinished{view->request.account}});
    }
  }
}

// WebKit's own error page would run the host's scripts in a page of no
// service: the failure is shown by the account instead.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char*, GError* error,
                        gpointer data) {
  auto* view = static_cast<View*>(data);
  if (view->ended_in_load) return TRUE;
  switch (classify_load_error(error)) {
    case LoadError::Replaced:
      // Another load takes its place, or the page stopped it: the old page is
      // still there, and a reload is still to come or to be asked again.
      view->reload_guard.load_cancelled();
      break;
    case LoadError::NotShown:
      // A download, or the page's own change of plan: the page stays as it was.
      view->reload_guard.load_ended();
      break;
    case LoadError::Failed:
      view->reload_guard.load_ended();
      view->load_failure = error != nullptr && error->message != nullptr
                               ? std::string(error->message)
                               : std::string("load failed");
      break;
  }
  return TRUE;
}

void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* view = static_cast<View*>(data);
  // A reload the process had not taken ended with it: the engine reads a
  // process that is gone as answering, and the guard would take the empty
  // view for a page that stayed loaded.
  view->reload_guard.reset();
  view->page_alive = false;
  view->ended_in_load = true;
  view->load_failure.reset();
  // The host's own restart loads the page anew; any other end is a crash,
  // which the account shows until it is reloaded.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  namespace sessions = vardeko_core::sessions;
  post(view, sessions::Cmd{sessions::cmd::Terminated{view->request.account}});
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  const auto* view = static_cast<const View*>(data);
  bool media = false;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* user_media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    media = webkit_user_media_permission_is_for_audio_device(user_media) ||
            webkit_user_media_permission_is_for_video_device(user_media);
  }
  switch (answer_permission(view->request.media, media)) {
    case PermissionAnswer::Grant: webkit_permission_request_allow(request); return TRUE;
    case PermissionAnswer::Deny: webkit_permission_request_deny(request); return TRUE;
    case PermissionAnswer::EngineDefault: return FALSE;
  }
  return FALSE;
}

// What the page cannot show is saved, as a browser would.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
  webkit_policy_decision_download(decision);
  return TRUE;
}

// A popup's window, and the shell that shows it.
struct PopupToShow {
  std::weak_ptr<GtkViewShell*> shell;
  GtkWidget* window;
};

void free_popup_to_show(gpointer data, GClosure*) { delete static_cast<PopupToShow*>(data); }

// The size the page asked for is known only now, not when the view is made.
// While the application is locked the window waits for the unlock.
void on_popup_ready(WebKitWebView* popup, gpointer data) {
  const auto* to_show = static_cast<const PopupToShow*>(data);
  GtkWidget* window = to_show->window;
  if (WebKitWindowProperties* properties = webkit_web_view_get_window_properties(popup)) {
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(properties, &geometry);
    if (geometry.width > 0 && geometry.height > 0) {
      gtk_window_set_default_size(GTK_WINDOW(window), geometry.width, geometry.height);
    }
  }
  if (auto shell = to_show->shell.lock()) (*shell)->show_window(GTK_WINDOW(window));
}
void on_popup_close(WebKitWebView* popup, gpointer window) {
  cancel_printing(popup);
  gtk_widget_destroy(GTK_WIDGET(window));
}

// The user's own presses, seen before the page gets them: each gives the page
// leave for one new window.
gboolean on_user_input(GtkWidget*, GdkEvent* event, gpointer data) {
  if (user_press(event)) static_cast<View*>(data)->windows->user_input();
  return FALSE;
}

// The user's choice of "Open Link (Image, Frame, Video, Audio) in New
// Window" in a context menu, for the address the menu was opened on. The engine's request for it follows the item's
// activation.
struct MenuChoice {
  std::weak_ptr<WindowGate> windows;
  std::string target;
};

void on_open_link_chosen(GAction*, GVariant*, gpointer data) {
  const auto* choice = static_cast<const MenuChoice*>(data);
  if (auto windows = choice->windows.lock()) windows->menu_choice(choice->target);
}

void free_menu_choice(gpointer data, GClosure*) { delete static_cast<MenuChoice*>(data); }

// The address that a "…in New Window" item of the context menu opens, from
// what the menu was opened on; null for other items. A frame's address comes
// with the menu from the web process extension.
const char* new_window_target(WebKitContextMenuAction action, WebKitContextMenu* menu,
                              WebKitHitTestResult* hit) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW: {
      GVariant* data = webkit_context_menu_get_user_data(menu);
      return data != nullptr && g_variant_is_of_type(data, G_VARIANT_TYPE(extension::kMenuDataType))
                 ? g_variant_get_string(data, nullptr)
                 : nullptr;
    }
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      return webkit_hit_test_result_get_link_uri(hit);
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      return webkit_hit_test_result_get_image_uri(hit);
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      return webkit_hit_test_result_get_media_uri(hit);
    default:
      return nullptr;
  }
}

// The menu is the engine's own: a page can neither add to it nor choose in it.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                         WebKitHitTestResult* hit, gpointer data) {
  const auto* view = static_cast<const View*>(data);
  for (GList* l = webkit_context_menu_get_items(menu); l != nullptr; l = l->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(l->data);
    const char* target =
        new_window_target(webkit_context_menu_item_get_stock_action(item), menu, hit);
    if (target == nullptr || *target == '\0') continue;
    // The action goes with the menu; the gate may go first.
    if (GAction* action = webkit_context_menu_item_get_gaction(item)) {
      g_signal_connect_data(action, "activate", G_CALLBACK(on_open_link_chosen),
                            new MenuChoice{view->windows, target}, free_menu_choice,
                            GConnectFlags{});
    }
  }
  return FALSE;
}

GtkWidget* on_create(WebKitWebView* web_view, WebKitNavigationAction* action, gpointer data) {
  auto* view = static_cast<View*>(data);
  auto shell = view->shell.lock();
  if (!shell) return nullptr;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  // Returning no view makes the page's window.open give null.
  if (!view->windows->admit(webkit_navigation_action_is_user_gesture(action), uri ? uri : "")) {
    return nullptr;
  }
  const GtkShellHooks* hooks = (*shell)->hooks();
  auto window_spec = open_popup(view->request.recipe, view->request.start_url,
                                view->request.account, uri ? uri : "", hooks->open_outside);
  if (!window_spec) return nullptr;

  // The engine loads the target into the new view itself; it shares the
  // page's context, and so its data store and proxy.
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  auto* popup = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", web_view,
                                             "user-content-manager", manager, "settings",
                                             service_settings(), "website-policies",
                                             service_policies(), nullptr));
  g_object_unref(manager);
  if (!popup) {
    logging::log(logging::Level::Warn, kTarget, "popup window failed",
                 {{"error", "web view not created"}});
    return nullptr;
  }
  if (view->has_proxy) {
    vardeko_platform::answer_proxy_authentication(popup, view->proxy_credentials);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Drawn as the main window is, where another window uncovers it.
  repaint_whole_when_uncovered(GTK_WINDOW(window));
  gtk_widget_set_name(window, window_spec->label.c_str());
  gtk_window_set_title(GTK_WINDOW(window), window_spec->title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 640);
  // Closed with the account's view: it shares the view's web context and
  // signed-in session.
  g_object_set_data_full(G_OBJECT(window), kPopupOf, g_strdup(view->label.c_str()), g_free);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(popup));
  // Reloading from a popup reloads the popup; it has no find field, and
  // its zoom is not the account's.
  add_shortcuts(window, *hooks, PageKeys{.reload = [popup] { webkit_web_view_reload(popup); }});
  watch_print(popup, view->label, hooks->dialog_shortcuts);
  watch_dialogs(popup);
  g_signal_connect_data(popup, "ready-to-show", G_CALLBACK(on_popup_ready),
                        new PopupToShow{view->shell, window}, free_popup_to_show, GConnectFlags{});
  g_signal_connect(popup, "close", G_CALLBACK(on_popup_close), window);
  return GTK_WIDGET(popup);
}

// ---- Downloads, per web context ----------------------------------------------

using Folder = std::function<std::expected<std::filesystem::path, std::string>()>;

constexpr const char* kDownloadPath = "vardeko-download-path";

// Every context saves into the one Downloads folder: the names in progress
// are the process's.
DownloadNames& download_names() {
  static auto* names = new DownloadNames;
  return *names;
}

// The engine writes a download to its name + ".wkdownload" until it is done,
// so that name must fit the file system too.
constexpr std::size_t kPartialSuffix = std::string_view(".wkdownload").size();

// Nothing is written anywhere but the Downloads folder: without one, the
// download is not saved at all.
gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer data) {
  const auto* folder = static_cast<const Folder*>(data);
  std::expected<std::filesystem::path, std::string> dir =
      std::unexpected(std::string("no Downloads folder"));
  if (*folder) dir = (*folder)();
  auto not_saved = [download](const std::string& reason) {
    logging::log(logging::Level::Warn, kTarget, "download not saved", {{"error", reason}});
    webkit_download_cancel(download);
    return TRUE;
  };
  if (!dir) return not_saved(dir.error());
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(*dir, error);
  if (error) return not_saved(error.message());
  const std::size_t limit = file_name_limit(absolute);
  // The name is taken by an empty file of its own until the engine puts the
  // download there, which it may only do over that file.
  const auto path = download_names().reserve(absolute, suggested ? suggested : "",
                                             limit > kPartialSuffix ? limit - kPartialSuffix : 1);
  if (!path) return not_saved(path.error());
  gchar* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
  if (uri == nullptr) {
    download_names().release(*path, false);
    return not_saved("the download's path is not a file name");
  }
  g_object_set_data_full(G_OBJECT(download), kDownloadPath, g_strdup(path->c_str()), g_free);
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  logging::log(logging::Level::Info, kTarget, "download started", {});
  return TRUE;
}

// Only the host cancels downloads, and it has said why already.
void on_download_failed(WebKitDownload* download, GError* error, gpointer) {
  g_object_set_data(G_OBJECT(download), kDownloadFailed, GINT_TO_POINTER(1));
  if (error != nullptr &&
      !g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    logging::log(logging::Level::Warn, kTarget, "download not saved", {{"error", error->message}});
  }
}

// A success is a file in its place: one that is not there is reported as
// the failure it is.
void on_download_finished(WebKitDownload* download, gpointer) {
  bool success = g_object_get_data(G_OBJECT(download), kDownloadFailed) == nullptr;
  const auto* path = static_cast<const char*>(g_object_get_data(G_OBJECT(download), kDownloadPath));
  if (path != nullptr) {
    std::error_code error;
    if (success && !std::filesystem::is_regular_file(path, error)) {
      success = false;
      logging::log(logging::Level::Warn, kTarget, "download not saved",
                   {{"error", "the saved file is not in its place"}});
    }
    download_names().release(path, success);
  }
  logging::log(logging::Level::Info, kTarget, "download finished",
               {{"success", success ? "true" : "false"}});
}

void free_folder(gpointer data, GClosure*) { delete static_cast<Folder*>(data); }

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  const auto* folder = static_cast<const Folder*>(data);
  g_signal_connect_data(download, "decide-destination", G_CALLBACK(on_decide_destination),
                        new Folder(*folder), free_folder, GConnectFlags{});
  g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), nullptr);
}

// A context serves every view of its profile, popups included; it is watched once.
void watch_downloads(WebKitWebContext* context, const Folder& folder) {
  if (g_object_get_data(G_OBJECT(context), kDownloadsWatched)) return;
  g_object_set_data(G_OBJECT(context), kDownloadsWatched, GINT_TO_POINTER(1));
  g_signal_connect_data(context, "download-started", G_CALLBACK(on_download_started),
                        new Folder(folder), free_folder, GConnectFlags{});
}

// Destroys the popup windows that the view of this label opened.
// The list holds no references: a window whose destruction takes another
// with it (a dialog over it) would leave that one freed in the list, so each
// is held until the walk is over.
void close_popups(const std::string& label) {
  GList* toplevels = gtk_window_list_toplevels();
  g_list_foreach(toplevels, [](gpointer window, gpointer) { g_object_ref(window); }, nullptr);
  for (GList* l = toplevels; l != nullptr; l = l->next) {
    const auto* opener = static_cast<const char*>(g_object_get_data(G_OBJECT(l->data), kPopupOf));
    if (opener == nullptr || label != opener) continue;
    if (GtkWidget* popup = gtk_bin_get_child(GTK_BIN(l->data)); WEBKIT_IS_WEB_VIEW(popup)) {
      cancel_printing(WEBKIT_WEB_VIEW(popup));
    }
    gtk_widget_destroy(GTK_WIDGET(l->data));
  }
  g_list_free_full(toplevels, g_object_unref);
}

// ---- The detached window ---------------------------------------------------

// The notice goes with its window; the view no longer looks for it.
void forget_notice(View* view) {
  if (view->notice == nullptr) return;
  g_object_remove_weak_pointer(G_OBJECT(view->notice), reinterpret_cast<gpointer*>(&view->notice));
  view->notice = nullptr;
}

gboolean on_detached_delete(GtkWidget*, GdkEvent*, gpointer data) {
  const auto* view = static_cast<const View*>(data);
  namespace sessions = vardeko_core::sessions;
  post(view, sessions::Cmd{sessions::cmd::Attach{view->request.account}});
  return FALSE;  // the window goes; the core brings the account back into "main"
}

}  // namespace

// ---- GtkViewShell ------------------------------------------------------------

GtkViewShell::GtkViewShell(GtkShellHooks hooks)
    : hooks_(std::make_shared<GtkShellHooks>(std::move(hooks))),
      self_(std::make_shared<GtkViewShell*>(this)),
      memory_watch_(std::string("/") + extension::kFileName) {
  memory_watch_.start();
}

GtkViewShell::~GtkViewShell() {
  self_.reset();
  auto views = std::move(views_);
  for (auto& [label, view] : views) {
    stop_reload_tick(view.get());
    cancel_printing(view->web_view);
    close_popups(label);
    unlist_page(view->web_view);
    forget_notice(view.get());
    g_signal_handlers_disconnect_by_data(view->web_view, view.get());
    if (view->window) g_signal_handlers_disconnect_by_data(view->window, view.get());
    gtk_widget_destroy(view->window ? view->window : GTK_WIDGET(view->web_view));
    g_object_unref(view->web_view);
  }
}

GtkViewShell::View* GtkViewShell::find(const std::string& label) const {
  auto it = views_.find(label);
  return it == views_.end() ? nullptr : it->second.get();
}

WebKitWebView* GtkViewShell::view(const std::string& label) const {
  const View* v = find(label);
  return v ? v->web_view : nullptr;
}

Outcome GtkViewShell::add_capability(permissions::Capability capability) {
  if (!hooks_->add_capability) return std::unexpected("no permission table");
  return hooks_->add_capability(std::move(capability));
}

std::expected<std::optional<std::string>, std::string> GtkViewShell::proxy_password(
    const AccountId& account) {
  if (!hooks_->read_secret) return std::unexpected("no keychain");
  return hooks_->read_secret(account.str());
}

namespace {

// A view is dropped from the table when its widget goes, whoever destroyed it
// (our close, or the user closing its detached window).
void on_view_destroyed(GtkWidget* widget, gpointer data) {
  auto* view = static_cast<View*>(data);
  g_signal_handlers_disconnect_by_data(widget, view);
  if (auto shell = view->shell.lock()) (*shell)->forget(view->label);
}

}  // namespace

void GtkViewShell::forget(const std::string& label) {
  auto it = views_.find(label);
  if (it == views_.end()) return;
  std::unique_ptr<View> view = std::move(it->second);
  views_.erase(it);
  stop_reload_tick(view.get());
  cancel_printing(view->web_view);
  close_popups(label);
  unlist_page(view->web_view);
  forget_notice(view.get());
  g_signal_handlers_disconnect_by_data(view->web_view, view.get());
  if (view->window) g_signal_handlers_disconnect_by_data(view->window, view.get());
  g_object_unref(view->web_view);
}

Outcome GtkViewShell::build(const ViewRequest& request) {
  auto config = vardeko_platform::webview_configuration(hooks_->data_folder, request.profile.bytes(),
                                                        request.proxy);
  if (!config) return std::unexpected(config.error());

  auto view = std::make_unique<View>();
  view->label = request.label;
  view->request = request;
  view->shell = self_;
  view->has_proxy = request.proxy.has_value();
  view->proxy_credentials = config->http_proxy_credentials;

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                                config->context.get(), "user-content-manager",
                                                manager, "settings", service_settings(),
                                                "website-policies", service_policies(), nullptr));
  g_object_unref(manager);
  if (!web_view) return std::unexpected("web view not created");
  view->web_view = WEBKIT_WEB_VIEW(g_object_ref_sink(web_view));

  // The host's scripts go in through the web process extension, not the
  // content manager, whose scripts and handlers the engine also gives to every
  // popup of the page: in each frame the IPC bootstrap first (the page script
  // uses it), then in the main frame the account's own script, then the page
  // script.
  if (hooks_->attach_ipc) {
    if (auto attached = hooks_->attach_ipc(web_view, request.label); !attached) {
      gtk_widget_destroy(GTK_WIDGET(web_view));
      g_object_unref(web_view);
      return std::unexpected(attached.error());
    }
  }
  serve_pages(config->context.get(), hooks_->extension_folder,
              FrameScripts{hooks_->frame_bootstrap, std::string(page_script())});
  list_page(web_view, request.main_frame_script.value_or(""));
  g_signal_connect(web_view, "permission-request", G_CALLBACK(on_permission_request), view.get());
  if (view->has_proxy) {
    vardeko_platform::answer_proxy_authentication(web_view, view->proxy_credentials);
  }

  // The page's titles reach its account while it is in the table: a title
  // read from the page may come after the view has gone.
  report_page_titles(
      web_view, [weak = std::weak_ptr(self_), label = request.label](const std::string& title) {
        auto shell = weak.lock();
        if (!shell) return;
        if (const View* v = (*shell)->find(label)) {
          post(v, vardeko_core::unread::Cmd{
                      vardeko_core::unread::cmd::TitleChanged{v->request.account, title}});
        }
      });
  g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), view.get());
  g_signal_connect(web_view, "script-dialog", G_CALLBACK(on_script_dialog), view.get());
  g_signal_connect(web_view, "load-failed", G_CALLBACK(on_load_failed), view.get());
  g_signal_connect(web_view, "web-process-terminated", G_CALLBACK(on_terminated), view.get());
  watch_dialogs(web_view);
  g_signal_connect(web_view, "create", G_CALLBACK(on_create), view.get());
  g_signal_connect(web_view, "context-menu", G_CALLBACK(on_context_menu), view.get());
  for (const char* press : kPressSignals) {
    g_signal_connect(web_view, press, G_CALLBACK(on_user_input), view.get());
  }
  g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_decide_policy), view.get());
  watch_print(web_view, request.label, hooks_->dialog_shortcuts);
  watch_downloads(config->context.get(), hooks_->downloads_folder);
  g_signal_connect(web_view, "destroy", G_CALLBACK(on_view_destroyed), view.get());

  webkit_web_view_load_uri(web_view, request.url.c_str());
  views_.insert_or_assign(request.label, std::move(view));
  return {};
}

Outcome GtkViewShell::place_detached(const std::string& label, const std::string& window_label,
                                     const std::string& title) {
  View* view = find(label);
  if (!view) return no_view();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Drawn as the main window is, where another window uncovers it.
  repaint_whole_when_uncovered(GTK_WINDOW(window));
  gtk_widget_set_name(window, window_label.c_str());
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), kDetachedWidth, kDetachedHeight);
  GdkGeometry hints{};
  hints.min_width = kDetachedMinWidth;
  hints.min_height = kDetachedMinHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  // Reloading from this window, by its shortcut or its crash notice, reloads
  // its own account, not the active one.
  auto reload = [weak = std::weak_ptr(self_), label] {
    auto shell = weak.lock();
    if (!shell) return;
    namespace sessions = vardeko_core::sessions;
    if (const View* v = (*shell)->find(label)) {
      post(v, sessions::Cmd{sessions::cmd::Reload{v->request.account}});
    }
  };
  // Its zoom keys zoom its own account, saved as the account's zoom.
  auto zoom = [weak = std::weak_ptr(self_), label](vardeko_core::app::ZoomStep step) {
    auto shell = weak.lock();
    namespace menu = vardeko_core::app::menu;
    if (const View* v = shell ? (*shell)->find(label) : nullptr) {
      post(v, vardeko_core::app::command::Menu{menu::ZoomAccount{v->request.account, step}});
    }
  };
  view->notice = hold_under_crash_notice(GTK_WINDOW(window), view->web_view, reload);
  g_object_add_weak_pointer(G_OBJECT(view->notice), reinterpret_cast<gpointer*>(&view->notice));
  g_signal_connect(window, "delete-event", G_CALLBACK(on_detached_delete), view);
  add_shortcuts(window, *hooks_,
                PageKeys{.reload = reload, .find = add_find_bar(view->web_view), .zoom = zoom});
  view->window = window;
  if (auto it = detached_places_.find(view->request.account.str()); it != detached_places_.end()) {
    gtk_window_set_default_size(GTK_WINDOW(window), it->second.width, it->second.height);
    gtk_window_move(GTK_WINDOW(window), it->second.x, it->second.y);
    detached_places_.erase(it);
  }
  curtain_.show_all(GTK_WINDOW(window));
  return {};
}

Outcome GtkViewShell::place_in_main(const std::string& label, const Placement& placement) {
  View* view = find(label);
  if (!view) return no_view();
  AccountLayer* layer = hooks_->account_layer ? hooks_->account_layer() : nullptr;
  if (!layer) return std::unexpected("main window missing");
  GtkWidget* widget = GTK_WIDGET(view->web_view);
  layer->put(widget, placement);
  if (view->request.visible) gtk_widget_show(widget);
  return {};
}

void GtkViewShell::discard(const std::string& label) {
  View* view = find(label);
  if (!view) return;
  // The engine's "Print" needs the view: its dialog is answered first.
  cancel_printing(view->web_view);
  if (view->window != nullptr && gtk_widget_get_visible(view->window)) {
    WindowPlace place;
    gtk_window_get_position(GTK_WINDOW(view->window), &place.x, &place.y);
    gtk_window_get_size(GTK_WINDOW(view->window), &place.width, &place.height);
    detached_places_.insert_or_assign(view->request.account.str(), place);
  }
  // The destroy handler forgets the view.
  gtk_widget_destroy(view->window ? view->window : GTK_WIDGET(view->web_view));
}

bool GtkViewShell::exists(const std::string& label) { return find(label) != nullptr; }

Outcome GtkViewShell::show_and_focus(const std::string& label) {
  View* view = find(label);
  if (!view) return no_view();
  gtk_widget_show(GTK_WIDGET(view->web_view));
  gtk_widget_grab_focus(GTK_WIDGET(view->web_view));
  return {};
}

Outcome GtkViewShell::hide(const std::string& label) {
  View* view = find(label);
  if (!view) return no_view();
  gtk_widget_hide(GTK_WIDGET(view->web_view));
  return {};
}

Outcome GtkViewShell::reload(const std::string& label) {
  View* view = find(label);
  if (!view) return no_view();
  reload_page(view);
  return {};
}

Outcome GtkViewShell::set_zoom(const std::string& label, double factor) {
  View* view = find(label);
  if (!view) return no_view();
  webkit_web_view_set_zoom_level(view->web_view, factor);
  return {};
}

Outcome GtkViewShell::focus_window(const std::string& label) {
  View* view = find(label);
  if (!view) return no_view();
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view->web_view));
  if (!GTK_IS_WINDOW(top)) return std::unexpected("webview has no window");
  // A window of its own stays off the screen while the application is
  // locked; the main window shows the lock screen.
  if (view->window != nullptr && curtain_.down()) return {};
  gtk_window_deiconify(GTK_WINDOW(top));
  gtk_widget_show(top);
  gtk_window_present(GTK_WINDOW(top));
  return {};
}

Outcome GtkViewShell::evaluate(const std::string& label, const std::string& script) {
  View* view = find(label);
  if (!view) return no_view();
  webkit_web_view_evaluate_javascript(view->web_view, script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  return {};
}

Outcome GtkViewShell::user_gesture(const std::string& label) {
  View* view = find(label);
  if (!view) return no_view();
  view->windows->user_input();
  return {};
}

Outcome GtkViewShell::close(const std::string& label) {
  if (!find(label)) return no_view();
  discard(label);
  return {};
}

std::vector<std::string> GtkViewShell::labels_in_main() {
  std::vector<std::string> labels;
  for (const auto& [label, view] : views_) {
    if (!view->window && gtk_widget_get_parent(GTK_WIDGET(view->web_view))) labels.push_back(label);
  }
  return labels;
}

Outcome GtkViewShell::move(const std::string& label, const Placement& placement) {
  View* view = find(label);
  if (!view) return no_view();
  AccountLayer* layer = hooks_->account_layer ? hooks_->account_layer() : nullptr;
  if (!layer || !layer->move(GTK_WIDGET(view->web_view), placement)) {
    return std::unexpected("webview is not in the main window");
  }
  return {};
}

void GtkViewShell::set_locked(bool locked) {
  if (!locked) {
    curtain_.lift();
    return;
  }
  std::vector<GtkWindow*> windows;
  for (const auto& [label, view] : views_) {
    if (view->window) windows.push_back(GTK_WINDOW(view->window));
  }
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l != nullptr; l = l->next) {
    const auto* opener = static_cast<const char*>(g_object_get_data(G_OBJECT(l->data), kPopupOf));
    if (opener != nullptr && views_.contains(opener)) windows.push_back(GTK_WINDOW(l->data));
  }
  g_list_free(toplevels);
  // The main window stays, showing the lock screen; what its pages opened
  // over it goes.
  std::vector<GtkWindow*> stays;
  if (AccountLayer* layer = hooks_->account_layer ? hooks_->account_layer() : nullptr) {
    if (GtkWindow* main = layer->window()) stays.push_back(main);
  }
  curtain_.lower(windows, stays);
}

}  // namespace vardeko_lib::webview
