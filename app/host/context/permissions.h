#pragma once
// Which web view, on which page, may call which IPC command.
//
// Capabilities name web views by label globs, the pages by origin (the front
// end's own origin, or remote address patterns) and the permissions they give.
// They resolve into one table from command to grants; a call is allowed when a
// grant of its command matches both the calling web view's label and its page.
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/host/context/url_pattern.h"

namespace vardeko_lib::permissions {

struct Capability {
  std::string identifier;
  std::vector<std::string> webviews;  // label globs
  bool local = false;                 // the front end's own origin
  std::vector<std::string> remote;    // address patterns
  std::vector<std::string> permissions;
};

// A permission of a manifest: the command it allows or denies.
struct Permission {
  std::string_view name;
  std::string_view command;
  bool allow;
};

// The application's eight permissions and the two event-subscription
// permissions of the shell that the front end is given.
const std::vector<Permission>& manifest();

class Authority {
 public:
  // Fails on an unknown permission, a pattern that does not read or a repeated
  // identifier: the built-in table is fixed, so that is a build mistake.
  static std::expected<Authority, std::string> create(std::vector<Capability> capabilities);

  Authority(Authority&& other) noexcept;
  Authority& operator=(Authority&&) = delete;

  // page_address: the engine's serialized origin of the calling document (a
  // service page's; "null", an opaque origin, matches no grant) or the front
  // end's main-frame address.
  bool allows(std::string_view command, std::string_view webview_label,
              std::string_view page_address) const;

  // A grant added while the program runs. A repeated identifier fails and
  // leaves the table as it was.
  std::expected<void, std::string> add(Capability capability);

  // The error a refused call gets.
  static std::string refusal(std::string_view command);

 private:
  Authority() = default;

  struct Grant {
    std::string webview_glob;
    bool local = false;
    std::optional<UrlPattern> remote;
    bool allow = true;
  };

  std::expected<void, std::string> add_locked(Capability capability);

  mutable std::mutex mutex_;
  std::vector<std::string> identifiers_;
  std::map<std::string, std::vector<Grant>, std::less<>> grants_;
};

// True for a page of the front end's own origin.
bool is_local_address(std::string_view address);

}  // namespace vardeko_lib::permissions
