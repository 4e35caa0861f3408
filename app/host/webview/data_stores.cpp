/*
 * Lists and removes the profiles' web data stores through the platform's profile store in the data
 * folder, calling `done` once before each method returns.
 */
#include "app/host/webview/data_stores.h"

#include "platform/profile_store.h"

namespace vardeko_lib::webview {

void ProfileDataStores::list(std::function<void(Listed)> done) {
  auto listed = vardeko_platform::list_profiles(folder_);
  // A listing error goes to `done` as it is, with no partial list.
  if (!listed) return done(std::unexpected(std::move(listed.error())));
  std::vector<ProfileId> profiles;
  profiles.reserve(listed->size());
  for (const auto& bytes : *listed) profiles.emplace_back(bytes);
  done(std::move(profiles));
}

void ProfileDataStores::remove(const ProfileId& profile, std::function<void(Removed)> done) {
  done(vardeko_platform::remove_profile(folder_, profile.bytes()));
}

}  // namespace vardeko_lib::webview
