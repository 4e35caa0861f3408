#include "app/host/shell/ipc_transport.h"

#include <functional>
#include <limits>
#include <memory>

#include "app/host/shell/ipc_script.h"
#include "app/host/webview/extension/protocol.h"

namespace vardeko_lib::shell {

namespace {

namespace kernel = vardeko_core::kernel;

// One pending answer to a page's IPC call. `send` hands the answer's text to
// WebKit and holds WebKit's objects; it is called and let go of on the main
// thread only, whichever thread answers or lets go of the slot last.
class ReplySlot {
 public:
  using Send = std::function<void(const std::string& text)>;

  ReplySlot(Send send, MainQueue* main) : send_(std::move(send)), main_(main) {}

  ~ReplySlot() {
    main_->run_or_post([send = std::move(send_), answered = answered_] {
      // A call that was never answered still settles the page's promise.
      if (!answered) send(ipc_answer(false, kernel::Json("no answer")));
    });
  }
  ReplySlot(const ReplySlot&) = delete;
  ReplySlot& operator=(const ReplySlot&) = delete;

  // Main thread.
  void answer(const ipc::Answer& answer) {
    if (answered_) return;
    answered_ = true;
    send_(ipc_answer(answer.has_value(), answer ? *answer : answer.error()));
  }

 private:
  Send send_;
  MainQueue* main_;
  bool answered_ = false;
};

// Hands the call to the router and its answer back to the main thread.
void route(IpcRouter& router, MainQueue& main, std::string_view label, std::string_view address,
           std::string_view message, ReplySlot::Send send,
           std::size_t max_bytes = std::numeric_limits<std::size_t>::max()) {
  auto slot = std::make_shared<ReplySlot>(std::move(send), &main);
  MainQueue* queue = &main;
  router.receive(
      label, address, message,
      [slot, queue](ipc::Answer answer) {
        queue->run_or_post([slot, answer = std::move(answer)] { slot->answer(answer); });
      },
      max_bytes);
}

// Owns one reference of a GObject; the last copy lets it go.
template <class T>
std::shared_ptr<T> keep(T* object) {
  g_object_ref(object);
  return std::shared_ptr<T>(object, [](T* o) { g_object_unref(o); });
}

std::string take_string(char* text) {
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

// What the handler knows of its web view; the view pointer is cleared when
// the view goes.
struct Link {
  std::string label;
  WebKitWebView* view;
  IpcRouter* router;
  MainQueue* main;
};

void free_link(gpointer data, GClosure*) {
  auto* link = static_cast<Link*>(data);
  if (link->view != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(link->view), reinterpret_cast<gpointer*>(&link->view));
  }
  delete link;
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* link = static_cast<Link*>(data);
  std::string message = jsc_value_is_string(value) ? take_string(jsc_value_to_string(value)) : "";
  // Judged by the web view's own address, never by what the page claims.
  const char* address = link->view != nullptr ? webkit_web_view_get_uri(link->view) : nullptr;
  webkit_script_message_reply_ref(reply);
  std::shared_ptr<WebKitScriptMessageReply> held(reply, &webkit_script_message_reply_unref);
  auto context = keep(jsc_value_get_context(value));
  route(*link->router, *link->main, link->label, address != nullptr ? address : "", message,
        [held, context](const std::string& text) {
          JSCValue* answer = jsc_value_new_string(context.get(), text.c_str());
          webkit_script_message_reply_return_value(held.get(), answer);
          g_object_unref(answer);
        });
  return TRUE;
}

struct PageLink {
  std::string label;
  IpcRouter* router;
  MainQueue* main;
};

void free_page_link(gpointer data, GClosure*) { delete static_cast<PageLink*>(data); }

// A call of one of the page's frames, sent by the web process extension to
// this view: the view is the page's own, and the origin is the calling
// document's, taken by the extension from the engine. The extension refuses a
// call over the size limit; one that comes all the same is not read.
gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  const auto* link = static_cast<const PageLink*>(data);
  const char* name = webkit_user_message_get_name(message);
  if (name == nullptr || std::string_view(name) != webview::extension::kInvokeMessage) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  const char* text = "";
  const char* origin = "";
  if (parameters != nullptr &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE(webview::extension::kInvokeType))) {
    g_variant_get(parameters, "(&s&s)", &text, &origin);
  }
  auto held = keep(message);
  route(
      *link->router, *link->main, link->label, origin, text,
      [held](const std::string& answer) {
        webkit_user_message_send_reply(
            held.get(), webkit_user_message_new(webview::extension::kAnswerMessage,
                                                g_variant_new_string(answer.c_str())));
      },
      webview::extension::kMaxCallBytes);
  return TRUE;
}

}  // namespace

std::expected<void, std::string> attach_ipc(WebKitWebView* view, std::string label,
                                            WebKitUserContentInjectedFrames frames,
                                            IpcRouter& router, MainQueue& main) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  const std::string handler(kMessageHandler);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          content, handler.c_str(), nullptr)) {
    return std::unexpected("the IPC message handler could not be registered");
  }
  WebKitUserScript* bootstrap = webkit_user_script_new(
      ipc_bootstrap().data(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bootstrap);
  webkit_user_script_unref(bootstrap);

  auto* link = new Link{std::move(label), view, &router, &main};
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&link->view));
  g_signal_connect_data(content, ("script-message-with-reply-received::" + handler).c_str(),
                        G_CALLBACK(&on_script_message), link, free_link, GConnectFlags{});
  return {};
}

void attach_page_ipc(WebKitWebView* view, std::string label, IpcRouter& router, MainQueue& main) {
  g_signal_connect_data(view, "user-message-received", G_CALLBACK(&on_user_message),
                        new PageLink{std::move(label), &router, &main}, free_page_link,
                        GConnectFlags{});
}

}  // namespace vardeko_lib::shell
