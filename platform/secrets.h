#pragma once
// Proxy passwords in the desktop's secret store (the Secret Service: GNOME
// Keyring, KWallet…), one item per key under the schema named by the
// application identifier followed by ".proxy"; the key is the item's
// "account" attribute. Errors are the store's own messages.
//
// Every call is carried out by one keychain thread of its own, with
// libsecret's asynchronous calls and a time limit: a locked store may
// otherwise wait forever for an unlock prompt. The calls reach the store one
// after the other, in the order asked for. One whose time ran out is
// answered with the time-out: if it was still waiting for its turn it leaves
// the queue at once and never reaches the store; if it had started it is
// cancelled, and the calls after it still wait until it has ended (each
// within its own time limit), so that it cannot land after them. A cancelled
// call that has not ended within its keychain's hold limit is given up on:
// the queue goes on without it and says so in the log, since its write could
// then still land after the calls that follow.
//
// The `*_async` calls return at once and answer once, on the keychain
// thread, unless the program has closed the answer gate at exit
// (context_thread.h); the others wait for that answer and are for callers
// that may wait (tests, tools), never the main thread or the actor.
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vardeko_platform::secrets {

struct Keychain {
  std::string schema;  // also names the items in the user's keyring tools
  std::chrono::milliseconds timeout{10'000};
  // How long, after its time limit, a cancelled call that has not ended may
  // keep the calls after it waiting.
  std::chrono::milliseconds hold_limit{10'000};
};

// The application's keychain: "vn.vardeko.app.proxy", 10 s, held up 10 s more at most.
Keychain app_keychain();

using Read = std::expected<std::optional<std::string>, std::string>;
using Written = std::expected<void, std::string>;

void get_async(std::string_view key, const Keychain& keychain, std::function<void(Read)> done);
void set_async(std::string_view key, std::string_view password, const Keychain& keychain,
               std::function<void(Written)> done);
void remove_async(std::string_view key, const Keychain& keychain,
                  std::function<void(Written)> done);

// How many calls wait for their turn behind the one being carried out. Waits
// for the keychain thread: for tests and tools.
std::size_t waiting_calls();

// How a finished store call is read: FALSE is a failure even when libsecret
// gives no error with it.
Written store_outcome(bool stored, std::optional<std::string> error);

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
