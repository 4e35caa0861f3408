#pragma once
// The narrow services that the platform layer already provides: proxy
// passwords in the desktop's secret store, and the device owner's
// authentication by a password window checked with PAM.
#include "app/host/desktop/services.h"

namespace vardeko_lib::system {

class KeychainSecrets final : public desktop::Secrets {
 public:
  void set(const std::string& key, const std::string& password,
           std::function<void(desktop::Outcome)> done) override;
  void get(const std::string& key, std::function<void(Read)> done) override;
  void remove(const std::string& key, std::function<void(desktop::Outcome)> done) override;
};

class PasswordAuthenticator final : public desktop::Authenticator {
 public:
  // The answer comes once, on the main thread.
  void authenticate(const std::string& reason, std::function<void(bool success)> done) override;
};

}  // namespace vardeko_lib::system
