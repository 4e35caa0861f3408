#include "app/host/system/platform_services.h"

#include "platform/auth.h"
#include "platform/secrets.h"

namespace vardeko_lib::system {

desktop::Outcome KeychainSecrets::set(const std::string& key, const std::string& password) {
  return vardeko_platform::secrets::set(key, password);
}

std::expected<std::optional<std::string>, std::string> KeychainSecrets::get(
    const std::string& key) {
  return vardeko_platform::secrets::get(key);
}

desktop::Outcome KeychainSecrets::remove(const std::string& key) {
  return vardeko_platform::secrets::remove(key);
}

void PasswordAuthenticator::authenticate(const std::string& reason,
                                         std::function<void(bool success)> done) {
  vardeko_platform::authenticate(reason, std::move(done));
}

}  // namespace vardeko_lib::system
