#pragma once
// System notifications on libnotify. Each notification carries a "default"
// action, which notification servers invoke for a click on the notification
// itself; it reaches the listener as the action "tap" with the extras the
// notification was posted with.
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

  // Any thread; waits for the notification server's answer. The body is sent
  // as text: where the server reads markup, it is escaped first.
  desktop::Outcome post(const std::string& title, const std::string& body,
                        const Extras& extras) override;
  // The listener runs on the thread of GLib's default main context (the main
  // thread), where libnotify delivers the server's signals.
  desktop::Outcome listen(
      std::function<void(const std::string& action, const Extras&)> on_action) override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace vardeko_lib::system
