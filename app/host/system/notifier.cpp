#include "app/host/system/notifier.h"

#include <libnotify/notify.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>

namespace vardeko_lib::system {

struct LibnotifyNotifier::Shared {
  std::mutex mutex;
  std::function<void(const std::string&, const Extras&)> listener;
  std::deque<NotifyNotification*> kept;  // one reference each
  std::optional<bool> body_markup;       // asked once the server answers

  // Takes the notification out of `kept`; true when it was there.
  bool release(NotifyNotification* notification) {
    std::lock_guard lock(mutex);
    auto found = std::ranges::find(kept, notification);
    if (found == kept.end()) return false;
    kept.erase(found);
    return true;
  }
};

namespace {

using Shared = LibnotifyNotifier::Shared;

struct Click {
  std::weak_ptr<Shared> shared;
  desktop::Notifier::Extras extras;
};

void on_default(NotifyNotification*, char*, gpointer data) {
  auto* click = static_cast<Click*>(data);
  auto shared = click->shared.lock();
  if (!shared) return;
  std::function<void(const std::string&, const desktop::Notifier::Extras&)> listener;
  {
    std::lock_guard lock(shared->mutex);
    listener = shared->listener;
  }
  if (listener) listener("tap", click->extras);
}

void free_click(gpointer data) { delete static_cast<Click*>(data); }

void on_closed(NotifyNotification* notification, gpointer data) {
  auto shared = static_cast<std::weak_ptr<Shared>*>(data)->lock();
  if (shared && shared->release(notification)) g_object_unref(notification);
}

void free_weak(gpointer data, GClosure*) { delete static_cast<std::weak_ptr<Shared>*>(data); }

bool server_reads_markup() {
  GList* caps = notify_get_server_caps();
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

}  // namespace

LibnotifyNotifier::LibnotifyNotifier(std::string app_name) : shared_(std::make_shared<Shared>()) {
  if (!notify_is_initted()) notify_init(app_name.c_str());
}

LibnotifyNotifier::~LibnotifyNotifier() {
  std::deque<NotifyNotification*> kept;
  {
    std::lock_guard lock(shared_->mutex);
    kept.swap(shared_->kept);
  }
  for (NotifyNotification* notification : kept) g_object_unref(notification);
}

desktop::Outcome LibnotifyNotifier::post(const std::string& title, const std::string& body,
                                         const Extras& extras) {
  std::optional<bool> markup;
  {
    std::lock_guard lock(shared_->mutex);
    markup = shared_->body_markup;
  }
  if (!markup) {
    // A call to the server: never under the lock, which the main thread takes.
    markup = server_reads_markup();
    std::lock_guard lock(shared_->mutex);
    shared_->body_markup = markup;
  }
  std::string text = body;
  if (*markup) {
    gchar* escaped = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
    text = escaped;
    g_free(escaped);
  }
  NotifyNotification* notification = notify_notification_new(title.c_str(), text.c_str(), nullptr);
  notify_notification_add_action(notification, "default", "Mở", &on_default,
                                 new Click{shared_, extras}, &free_click);
  g_signal_connect_data(notification, "closed", G_CALLBACK(&on_closed),
                        new std::weak_ptr<Shared>(shared_), &free_weak, GConnectFlags{});
  GError* error = nullptr;
  if (!notify_notification_show(notification, &error)) {
    g_object_unref(notification);
    // The server may have gone; ask again about markup next time.
    std::lock_guard lock(shared_->mutex);
    shared_->body_markup.reset();
    return std::unexpected(error_text(error, "the notification could not be shown"));
  }
  // Kept alive until the server closes it, so that its click still arrives.
  NotifyNotification* dropped = nullptr;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->kept.push_back(notification);
    if (shared_->kept.size() > kKept) {
      dropped = shared_->kept.front();
      shared_->kept.pop_front();
    }
  }
  if (dropped != nullptr) g_object_unref(dropped);
  return {};
}

desktop::Outcome LibnotifyNotifier::listen(
    std::function<void(const std::string&, const Extras&)> on_action) {
  if (!notify_is_initted()) return std::unexpected("the notification library is not set up");
  std::lock_guard lock(shared_->mutex);
  shared_->listener = std::move(on_action);
  return {};
}

}  // namespace vardeko_lib::system
