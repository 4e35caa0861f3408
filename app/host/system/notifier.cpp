#include "app/host/system/notifier.h"

#include <libnotify/notify.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/context_thread.h"

namespace vardeko_lib::system {

struct LibnotifyNotifier::Shared {
  std::mutex mutex;  // guards the listener, which any thread may set
  std::function<void(const std::string&, const Extras&)> listener;
  // The rest: notification thread only.
  std::deque<NotifyNotification*> kept;  // one reference each
  std::optional<bool> body_markup;       // known once the server has told
  bool gone = false;                     // the notifier was destroyed

  // Takes the notification out of `kept`; true when it was there.
  bool release(NotifyNotification* notification) {
    auto found = std::ranges::find(kept, notification);
    if (found == kept.end()) return false;
    kept.erase(found);
    return true;
  }
};

namespace {

using Shared = LibnotifyNotifier::Shared;

// Every libnotify call runs here, for the life of the process: the server's
// signals come to the context of the thread that first reached it.
vardeko_platform::ContextThread& notification_thread() {
  static auto* thread = new vardeko_platform::ContextThread("vardeko-notify");
  return *thread;
}

struct Click {
  std::weak_ptr<Shared> shared;
  desktop::Notifier::Extras extras;
};

void free_click(gpointer data) { delete static_cast<Click*>(data); }

// The click is handed to the main thread, where the listener runs: it reaches
// the window, which must not go away under it.
void hand_to_main(const Click& click) {
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        const auto* click = static_cast<Click*>(data);
        auto shared = click->shared.lock();
        if (!shared) return G_SOURCE_REMOVE;
        std::function<void(const std::string&, const desktop::Notifier::Extras&)> listener;
        {
          std::lock_guard lock(shared->mutex);
          listener = shared->listener;
        }
        if (listener) listener("tap", click->extras);
        return G_SOURCE_REMOVE;
      },
      new Click(click), &free_click);
}

void on_default(NotifyNotification*, char*, gpointer data) {
  auto* click = static_cast<Click*>(data);
  vardeko_platform::answer_gate().pass([click] { hand_to_main(*click); });
}


void on_closed(NotifyNotification* notification, gpointer data) {
  auto shared = static_cast<std::weak_ptr<Shared>*>(data)->lock();
  if (shared && shared->release(notification)) g_object_unref(notification);
}

void free_weak(gpointer data, GClosure*) { delete static_cast<std::weak_ptr<Shared>*>(data); }

// Whether the server shows markup in the body; none when it did not say
// (no server, or no answer), which is not cached.
std::optional<bool> server_reads_markup() {
  GList* caps = notify_get_server_caps();
  if (caps == nullptr) return std::nullopt;
  bool markup = false;
  for (GList* cap = caps; cap != nullptr; cap = cap->next)
    if (g_strcmp0(static_cast<const char*>(cap->data), "body-markup") == 0) markup = true;
  g_list_free_full(caps, g_free);
  return markup;
}

std::string error_text(GError* error, const char* fallback) {
  std::string text = error != nullptr ? error->message : fallback;
  g_clear_error(&error);
  return text;
}

// On the notification thread.
desktop::Outcome show(Shared& shared, const std::shared_ptr<Shared>& owner,
                      const std::string& title, const std::string& body,
                      const desktop::Notifier::Extras& extras) {
  if (!shared.body_markup) shared.body_markup = server_reads_markup();
  std::string text = body;
  // Escaped unless the server is known to take plain text: a page's text
  // must never become markup.
  if (shared.body_markup.value_or(true)) {
    gchar* escaped = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
    text = escaped;
    g_free(escaped);
  }
  NotifyNotification* notification = notify_notification_new(title.c_str(), text.c_str(), nullptr);
  notify_notification_add_action(notification, "default", "Mở", &on_default,
                                 new Click{owner, extras}, &free_click);
  g_signal_connect_data(notification, "closed", G_CALLBACK(&on_closed),
                        new std::weak_ptr<Shared>(owner), &free_weak, GConnectFlags{});
  GError* error = nullptr;
  if (!notify_notification_show(notification, &error)) {
    g_object_unref(notification);
    // The server may have gone; ask again about markup next time.
    shared.body_markup.reset();
    return std::unexpected(error_text(error, "the notification could not be shown"));
  }
  // Kept alive until the server closes it, so that its click still arrives.
  shared.kept.push_back(notification);
  if (shared.kept.size() > LibnotifyNotifier::kKept) {
    g_object_unref(shared.kept.front());
    shared.kept.pop_front();
  }
  return {};
}

}  // namespace

LibnotifyNotifier::LibnotifyNotifier(std::string app_name) : shared_(std::make_shared<Shared>()) {
  notification_thread().post([app_name = std::move(app_name)] {
    if (!notify_is_initted()) notify_init(app_name.c_str());
  });
}

LibnotifyNotifier::~LibnotifyNotifier() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->listener = nullptr;
  }
  // Its notifications are let go on their own thread, after any post queued
  // before; a click that still comes finds no listener.
  notification_thread().post([shared = shared_] {
    shared->gone = true;
    for (NotifyNotification* notification : shared->kept) g_object_unref(notification);
    shared->kept.clear();
  });
}

void LibnotifyNotifier::post(const std::string& title, const std::string& body,
                             const Extras& extras, std::function<void(desktop::Outcome)> done) {
  notification_thread().post([shared = shared_, title, body, extras, done = std::move(done)] {
    desktop::Outcome shown = shared->gone ? std::unexpected("the notifier has stopped")
                                          : show(*shared, shared, title, body, extras);
    // The server may answer only once the program is ending.
    vardeko_platform::answer_gate().pass([&] { done(std::move(shown)); });
  });
}

desktop::Outcome LibnotifyNotifier::listen(
    std::function<void(const std::string&, const Extras&)> on_action) {
  std::lock_guard lock(shared_->mutex);
  shared_->listener = std::move(on_action);
  return {};
}

}  // namespace vardeko_lib::system
