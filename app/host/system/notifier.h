#pragma once
// System notifications on libnotify. Each notification carries a "default"
// action, which notification servers invoke for a click on the notification
// itself; it reaches the listener as the action "tap" with the extras the
// notification was posted with.
//
// libnotify keeps one process-wide list of notifications without a lock, and
// its calls wait for the notification server (up to 25 s when it hangs): every
// libnotify call is made on one notification thread of its own, so nothing
// races on that list and neither the actor nor the main thread waits for the
// server.
#include <memory>
#include <string>

#include "app/host/desktop/services.h"

namespace vardeko_lib::system {

class LibnotifyNotifier final : public desktop::Notifier {
 public:
  // How many posted notifications stay clickable; the oldest beyond it are let go.
  static constexpr std::size_t kKept = 64;

  explicit LibnotifyNotifier(std::string app_name);
  ~LibnotifyNotifier() override;
  LibnotifyNotifier(const LibnotifyNotifier&) = delete;
  LibnotifyNotifier& operator=(const LibnotifyNotifier&) = delete;

  // Any thread; returns at once. `done` gets the server's answer on the
  // notification thread, unless the program has begun to end by then. The body is sent as text: unless the server is
  // known to show it as plain text, it is escaped as markup first.
  void post(const std::string& title, const std::string& body, const Extras& extras,
            std::function<void(desktop::Outcome)> done) override;
  // The listener runs on the thread of GLib's default main context (the main
  // thread), where the notification thread hands each click.
  desktop::Outcome listen(
      std::function<void(const std::string& action, const Extras&)> on_action) override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace vardeko_lib::system
