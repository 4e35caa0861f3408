#pragma once
// Stand-ins for the desktop services that this build does not carry yet: the
// system services (notifications,
// keychain, proxy probes, launch at login, authentication, log export, global
// shortcut). Each says so in the log once and reports failure where the core
// waits for an outcome, so nothing is left hanging and nothing claims success.
#include <atomic>

#include "app/host/desktop/system_services.h"

namespace vardeko_lib::shell {

class AbsentSystemServices final : public desktop::SystemServices {
 public:
  void notify(const vardeko_core::kernel::AccountId&, const std::string&, const std::string&,
              const std::string&, const std::optional<std::string>&) override;
  void store_secret(const vardeko_core::kernel::AccountId& account,
                    const std::optional<std::string>& password, actor::Inbox inbox) override;
  void probe_proxy(const vardeko_core::kernel::AccountId& account,
                   const vardeko_core::accounts::Proxy& proxy, actor::Inbox inbox) override;
  void set_autostart(bool enabled) override;
  void authenticate(actor::Inbox inbox) override;
  void open_log_folder() override;
  void export_logs(actor::Inbox inbox) override;
  void set_global_shortcut(const std::optional<std::string>& accelerator,
                           actor::Inbox inbox) override;

 private:
  void say(std::string_view service);
  std::atomic<bool> said_ = false;
};

}  // namespace vardeko_lib::shell
