#pragma once
// Proxy passwords in the desktop's secret store (the Secret Service: GNOME
// Keyring, KWallet…), one item per key under the schema named by the
// application identifier followed by ".proxy"; the key is the item's
// "account" attribute. Errors are the store's own messages.
//
// Each call waits for the store's answer on a private main context, at most
// the keychain's time limit: a locked store may otherwise wait forever for an
// unlock prompt. Safe from any thread; on the main thread the wait holds up
// the user interface, as a synchronous keychain call would.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vardeko_platform::secrets {

struct Keychain {
  std::string schema;  // also names the items in the user's keyring tools
  std::chrono::milliseconds timeout{10'000};
};

// The application's keychain: "vn.vardeko.app.proxy", 10 s.
Keychain app_keychain();

// The stored password, or none when there is no item for the key. A stored
// value that is not UTF-8 is an error.
std::expected<std::optional<std::string>, std::string> get(std::string_view key,
                                                           const Keychain& keychain = app_keychain());

// Creates the item or replaces its password. The password is stored byte for byte.
std::expected<void, std::string> set(std::string_view key, std::string_view password,
                                     const Keychain& keychain = app_keychain());

// Deletes the item; a missing item is no error. (`delete` is a C++ keyword.)
std::expected<void, std::string> remove(std::string_view key,
                                        const Keychain& keychain = app_keychain());

}  // namespace vardeko_platform::secrets
