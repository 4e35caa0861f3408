#pragma once
// The transport side of the pages' IPC calls: reads the message a page posts
// to the script message handler, and hands it to the host's commands, which
// check it against the permission table before anything else. Calls that
// arrive while start-up has not yet registered the actor wait for it rather
// than failing the front end's first load. Main thread.
#include <cstddef>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "app/host/ipc/ipc.h"

namespace vardeko_lib::shell {

class IpcRouter {
 public:
  using Handler = std::function<void(ipc::Call, ipc::Respond)>;

  // One message as the page posted it: JSON text {"cmd", "args"}. A message
  // that does not read, a key given twice anywhere in it included, is answered
  // with an error and goes no further; so is one of more than `max_bytes`
  // bytes, which is not read at all.
  void receive(std::string_view label, std::string_view page_address, std::string_view message,
               ipc::Respond respond,
               std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

  // Installs the host's commands once the actor exists. The calls that came
  // earlier are handed over now, in their order.
  void open(Handler handler);

 private:
  Handler handler_;
  std::vector<std::pair<ipc::Call, ipc::Respond>> waiting_;
};

}  // namespace vardeko_lib::shell
