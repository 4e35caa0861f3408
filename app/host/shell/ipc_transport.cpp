#include "app/host/shell/ipc_transport.h"

#include "app/host/shell/ipc_script.h"

namespace vardeko_lib::shell {

namespace {

namespace kernel = vardeko_core::kernel;

// One pending answer to a page's IPC call. The reply and the script context
// belong to WebKit and are touched on the main thread only, whichever thread
// answers or lets go of the slot last.
class ReplySlot {
 public:
  ReplySlot(WebKitScriptMessageReply* reply, JSCContext* context, MainQueue* main)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        main_(main) {}

  ~ReplySlot() {
    auto* reply = reply_;
    auto* context = context_;
    bool answered = answered_;
    main_->run_or_post([reply, context, answered] {
      // A call that was never answered still settles the page's promise.
      if (!answered) send(reply, context, ipc_answer(false, kernel::Json("no answer")));
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
  ReplySlot(const ReplySlot&) = delete;
  ReplySlot& operator=(const ReplySlot&) = delete;

  // Main thread.
  void answer(const ipc::Answer& answer) {
    if (answered_) return;
    answered_ = true;
    send(reply_, context_, ipc_answer(answer.has_value(), answer ? *answer : answer.error()));
  }

 private:
  static void send(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  MainQueue* main_;
  bool answered_ = false;
};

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
  auto slot = std::make_shared<ReplySlot>(reply, jsc_value_get_context(value), link->main);
  MainQueue* main = link->main;
  link->router->receive(link->label, address != nullptr ? address : "", message,
                        [slot, main](ipc::Answer answer) {
                          main->run_or_post([slot, answer = std::move(answer)] {
                            slot->answer(answer);
                          });
                        });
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

}  // namespace vardeko_lib::shell
