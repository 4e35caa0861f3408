#pragma once
// The persistent web data stores of the profiles: one folder per profile under
// the application's data folder. Listing and removal for the clean-up of stores
// that no account uses any more.
#include <filesystem>

#include "app/host/desktop/webviews.h"

namespace vardeko_lib::webview {

using vardeko_core::kernel::ProfileId;

class ProfileDataStores final : public desktop::DataStores {
 public:
  explicit ProfileDataStores(std::filesystem::path data_folder) : folder_(std::move(data_folder)) {}

  // Answers at once, on the calling thread.
  void list(std::function<void(Listed)> done) override;
  // Refused while a live web view still uses the store.
  void remove(const ProfileId& profile, std::function<void(Removed)> done) override;

 private:
  std::filesystem::path folder_;
};

}  // namespace vardeko_lib::webview
