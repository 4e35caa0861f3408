#pragma once
// The system operations that effects start, each taking what its effect
// carries. They are built on the narrow services of services.h; outcomes the
// core must know come back through the inbox.
#include <functional>
#include <optional>
#include <string>

#include "app/host/actor/inbox.h"
#include "app/host/desktop/services.h"
#include "core/accounts/types.h"
#include "core/kernel/id.h"

namespace vardeko_lib::desktop {

class SystemServices {
 public:
  virtual ~SystemServices() = default;
  // These run on the actor's task; probe_proxy and export_logs move their
  // work to the blocking pool themselves and return at once.
  virtual void notify(const vardeko_core::kernel::AccountId& account, const std::string& name,
                      const std::string& title, const std::string& body,
                      const std::optional<std::string>& tag) = 0;
  virtual void store_secret(const vardeko_core::kernel::AccountId& account,
                            const std::optional<std::string>& password, actor::Inbox inbox) = 0;
  virtual void probe_proxy(const vardeko_core::kernel::AccountId& account,
                           const vardeko_core::accounts::Proxy& proxy, actor::Inbox inbox) = 0;
  virtual void set_autostart(bool enabled) = 0;
  virtual void authenticate(actor::Inbox inbox) = 0;
  virtual void open_log_folder() = 0;
  virtual void export_logs(actor::Inbox inbox) = 0;
  // The account's proxy password for its web view; the answer comes once,
  // on any thread. Without a keychain it is an error.
  virtual void read_proxy_password(const vardeko_core::kernel::AccountId&,
                                   std::function<void(Secrets::Read)> done) {
    done(std::unexpected("no keychain"));
  }
  // Main thread.
  virtual void set_global_shortcut(const std::optional<std::string>& accelerator,
                                   actor::Inbox inbox) = 0;
};

}  // namespace vardeko_lib::desktop
