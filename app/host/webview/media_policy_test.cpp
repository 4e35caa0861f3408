/*
 * Checks each policy's answer to a microphone or camera request.
 */
#include "app/host/webview/media_policy.h"

#include <gtest/gtest.h>

namespace vardeko_lib::webview {
namespace {

using vardeko_core::accounts::MediaPolicy;

TEST(AnswerPermission, OnlyMicrophoneAndCameraFollowThePolicy) {
  EXPECT_EQ(answer_permission(MediaPolicy::Ask, true), PermissionAnswer::EngineDefault);
  EXPECT_EQ(answer_permission(MediaPolicy::Allow, true), PermissionAnswer::Grant);
  EXPECT_EQ(answer_permission(MediaPolicy::Deny, true), PermissionAnswer::Deny);
  // A request of any other kind gets EngineDefault under all three policies, Allow and Deny
  // included.
  for (auto policy : {MediaPolicy::Ask, MediaPolicy::Allow, MediaPolicy::Deny}) {
    EXPECT_EQ(answer_permission(policy, false), PermissionAnswer::EngineDefault);
  }
}

}  // namespace
}  // namespace vardeko_lib::webview
