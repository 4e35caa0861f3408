/*
 * Thin adapters over the platform layer: KeychainSecrets sends each set, get and remove to the
 * platform's asynchronous secret-store call on the app keychain, and PasswordAuthenticator sends
 * its request to the platform's authenticate, each passing the caller's callback straight on.
 */
#include "app/host/system/platform_services.h"

#include "platform/auth.h"
#include "platform/secrets.h"

namespace vardeko_lib::system {

namespace keychain = vardeko_platform::secrets;

void KeychainSecrets::set(const std::string& key, const std::string& password,
                          std::function<void(desktop::Outcome)> done) {
  // The callback is moved on and not called here, so its outcome comes only from the platform
  // call.
  keychain::set_async(key, password, keychain::app_keychain(), std::move(done));
}

void KeychainSecrets::get(const std::string& key, std::function<void(Read)> done) {
  keychain::get_async(key, keychain::app_keychain(), std::move(done));
}

void KeychainSecrets::remove(const std::string& key, std::function<void(desktop::Outcome)> done) {
  keychain::remove_async(key, keychain::app_keychain(), std::move(done));
}

void PasswordAuthenticator::authenticate(const std::string& reason,
                                         std::function<void(bool success)> done) {
  vardeko_platform::authenticate(reason, std::move(done));
}

}  // namespace vardeko_lib::system
