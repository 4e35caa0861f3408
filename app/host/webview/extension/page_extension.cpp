// The web process side of the service pages, loaded by WebKit into the web
// processes of the accounts' web contexts.
//
// The engine gives a popup its opener's user scripts and message handlers, and
// a script message does not say which view or frame sent it; so the host's
// scripts do not go through the content manager. Here, when the window of a
// new document is made (before any script of the page runs), every frame of a
// page that the host listed as an account's page gets the IPC object, bound to
// that frame's document, then (main frame only) the account's own script, then
// the page script. Each call goes to the page's own web view as a user message
// that carries the security origin of the document it was made in ("null" for
// an opaque one, such as a sandboxed frame's), so the host judges the caller's
// view and document and nothing the page says. A call is taken only from the
// document whose window got the function, and only while that document is
// still in its frame: a function kept by another frame after the document went
// (the frame navigated or was removed) speaks for nobody. Pages the host did
// not list, popups among them, get nothing.
//
// A call's text above the protocol's size limit is refused here, before it
// costs the host anything. A context menu of an account's page carries the
// address of the document it was opened in, for the menu's "Open Frame in
// New Window".
//
// This file runs inside the engine's web process, next to hostile pages: it
// trusts nothing the page passes and keeps no pointer the page can outlive.
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/host/webview/extension/protocol.h"

namespace {

namespace protocol = vardeko_lib::webview::extension;

struct Setup {
  std::string bootstrap;    // a function of the frame's send function
  std::string page_script;  // every frame
  std::unordered_map<guint64, std::string> pages;  // page id → main-frame script
};

WebKitWebExtension* g_extension = nullptr;
Setup* g_setup = nullptr;
// A script world of our own, out of the pages' reach: what it reads of a
// frame's document is the engine's, not what a page script made of it.
WebKitScriptWorld* g_reader = nullptr;

// The JSON texts a call is answered with when it does not reach the host.
constexpr const char* kUnavailable = R"({"err":"host unavailable"})";
constexpr const char* kTooLarge = R"({"err":"IPC message too large"})";
constexpr const char* kGone = R"({"err":"the calling document is gone"})";

// Which frame of which page a send function belongs to. The frame is held
// weakly: the page lets go of it when the frame is destroyed.
struct Caller {
  guint64 page;
  GWeakRef frame;
};

void free_caller(gpointer data) {
  auto* caller = static_cast<Caller*>(data);
  g_weak_ref_clear(&caller->frame);
  delete caller;
}

// True while `calling`, the script context a call runs in, is the one of the
// document now in the frame.
bool is_current(WebKitFrame* frame, JSCContext* calling) {
  if (calling == nullptr) return false;
  JSCContext* now =
      webkit_frame_get_js_context_for_script_world(frame, webkit_script_world_get_default());
  const bool same = now == calling;
  if (now != nullptr) g_object_unref(now);
  return same;
}

// The serialized security origin of the frame's document: "null" for an
// opaque origin (a sandboxed frame, a data: address) or one that cannot be
// read. Nothing while the frame is out of its page (a removed frame whose
// window a script still holds).
std::optional<std::string> origin_of(WebKitFrame* frame) {
  JSCContext* js = webkit_frame_get_js_context_for_script_world(frame, g_reader);
  if (js == nullptr) return std::nullopt;
  std::optional<std::string> origin;
  JSCValue* value = jsc_context_evaluate(js, "self.closed ? null : String(self.origin)", -1);
  if (value != nullptr && jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    origin = text != nullptr && g_utf8_validate(text, -1, nullptr) ? text : "null";
    g_free(text);
  }
  if (value != nullptr) g_object_unref(value);
  jsc_context_clear_exception(js);
  g_object_unref(js);
  return origin;
}

void settle(JSCValue* resolve, const char* text) {
  JSCValue* result = jsc_value_function_call(resolve, G_TYPE_STRING, text, G_TYPE_NONE);
  if (result != nullptr) g_object_unref(result);
  jsc_context_clear_exception(jsc_value_get_context(resolve));
  g_object_unref(resolve);
}

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
  auto* resolve = static_cast<JSCValue*>(data);
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr);
  std::string text = kUnavailable;
  if (reply != nullptr) {
    GVariant* parameters = webkit_user_message_get_parameters(reply);
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
      text = g_variant_get_string(parameters, nullptr);
    }
    g_object_unref(reply);
  }
  settle(resolve, text.c_str());
}

// send(text, resolve): the frame's one way to the host.
void on_send(const char* message, JSCValue* resolve, gpointer data) {
  if (resolve == nullptr || !jsc_value_is_function(resolve)) return;
  g_object_ref(resolve);
  auto* caller = static_cast<Caller*>(data);
  if (message == nullptr || std::strlen(message) > protocol::kMaxCallBytes) {
    settle(resolve, kTooLarge);
    return;
  }
  auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&caller->frame));
  std::optional<std::string> origin;
  if (frame != nullptr && is_current(frame, jsc_context_get_current())) origin = origin_of(frame);
  if (frame != nullptr) g_object_unref(frame);
  if (!origin) {
    settle(resolve, kGone);
    return;
  }
  WebKitWebPage* page = webkit_web_extension_get_page(g_extension, caller->page);
  if (page == nullptr) {
    settle(resolve, kUnavailable);
    return;
  }
  gchar* text = g_utf8_make_valid(message, -1);
  WebKitUserMessage* call = webkit_user_message_new(
      protocol::kInvokeMessage, g_variant_new(protocol::kInvokeType, text, origin->c_str()));
  g_free(text);
  webkit_web_page_send_message_to_view(page, call, nullptr, on_answer, resolve);
}

void evaluate(JSCContext* js, const std::string& source) {
  if (source.empty()) return;
  JSCValue* result = jsc_context_evaluate(js, source.data(), static_cast<gssize>(source.size()));
  if (result != nullptr) g_object_unref(result);
  jsc_context_clear_exception(js);
}

void install(JSCContext* js, guint64 page, WebKitFrame* frame) {
  auto* caller = new Caller{page, {}};
  g_weak_ref_init(&caller->frame, frame);
  JSCValue* send = jsc_value_new_function(js, nullptr, G_CALLBACK(on_send), caller, free_caller,
                                          G_TYPE_NONE, 2, G_TYPE_STRING, JSC_TYPE_VALUE);
  JSCValue* bootstrap = jsc_context_evaluate(js, g_setup->bootstrap.data(),
                                             static_cast<gssize>(g_setup->bootstrap.size()));
  if (bootstrap != nullptr && jsc_value_is_function(bootstrap)) {
    JSCValue* result = jsc_value_function_call(bootstrap, JSC_TYPE_VALUE, send, G_TYPE_NONE);
    if (result != nullptr) g_object_unref(result);
  }
  if (bootstrap != nullptr) g_object_unref(bootstrap);
  g_object_unref(send);
  jsc_context_clear_exception(js);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  const guint64 id = webkit_web_page_get_id(page);
  auto found = g_setup->pages.find(id);
  if (found == g_setup->pages.end()) return;
  JSCContext* js = webkit_frame_get_js_context_for_script_world(frame, world);
  if (js == nullptr) return;
  install(js, id, frame);
  if (webkit_frame_is_main_frame(frame)) evaluate(js, found->second);
  evaluate(js, g_setup->page_script);
  g_object_unref(js);
}

// The address of the document that a context menu of an account's page was
// opened in goes with the menu to the host: the menu's "Open Frame in New
// Window" opens it, and nothing the host sees of the menu says it. Read in our
// own world, out of the page's reach.
gboolean on_context_menu(WebKitWebPage* page, WebKitContextMenu* menu, WebKitWebHitTestResult* hit,
                         gpointer) {
  if (!g_setup->pages.contains(webkit_web_page_get_id(page))) return FALSE;
  JSCValue* node = webkit_web_hit_test_result_get_js_node(hit, g_reader);
  if (node == nullptr) return FALSE;
  JSCContext* js = jsc_value_get_context(node);
  JSCValue* read = jsc_context_evaluate(
      js, "(function (node) { return String((node.ownerDocument || node).URL); })", -1);
  JSCValue* address = read != nullptr && jsc_value_is_function(read)
                          ? jsc_value_function_call(read, JSC_TYPE_VALUE, node, G_TYPE_NONE)
                          : nullptr;
  if (address != nullptr && jsc_value_is_string(address)) {
    gchar* text = jsc_value_to_string(address);
    if (text != nullptr && g_utf8_validate(text, -1, nullptr)) {
      webkit_context_menu_set_user_data(menu, g_variant_new_string(text));
    }
    g_free(text);
  }
  if (address != nullptr) g_object_unref(address);
  if (read != nullptr) g_object_unref(read);
  jsc_context_clear_exception(js);
  g_object_unref(node);
  return FALSE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* user_data) {
  auto* data = const_cast<GVariant*>(user_data);
  // Without the host's setup this process serves no account: nothing is installed.
  if (data == nullptr || !g_variant_is_of_type(data, G_VARIANT_TYPE(protocol::kSetupType))) return;
  g_extension = extension;
  g_reader = webkit_script_world_new();
  g_setup = new Setup();
  const char* bootstrap = nullptr;
  const char* page_script = nullptr;
  GVariantIter* pages = nullptr;
  g_variant_get(data, "(&s&sa{ts})", &bootstrap, &page_script, &pages);
  g_setup->bootstrap = bootstrap;
  g_setup->page_script = page_script;
  guint64 id = 0;
  const char* main_frame = nullptr;
  while (g_variant_iter_next(pages, "{t&s}", &id, &main_frame)) g_setup->pages[id] = main_frame;
  g_variant_iter_free(pages);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
