#include "core/security/security.h"

#include <gtest/gtest.h>

namespace vardeko_core::security {
namespace {

State enabled_state() {
  State s;
  s.settings.enabled = true;
  return s;
}

TEST(AppLock, LockNeedsTheLockEnabled) {
  State off;
  EXPECT_TRUE(handle(off, cmd::Lock{}).empty());
  EXPECT_TRUE(handle(off, cmd::ScreenLocked{}).empty());
  EXPECT_TRUE(handle(off, cmd::Unlock{}).empty());
  EXPECT_FALSE(off.locked);

  State on = enabled_state();
  on.settings.on_screen_lock = false;
  EXPECT_TRUE(handle(on, cmd::ScreenLocked{}).empty());
  auto step = handle(on, cmd::Lock{});
  EXPECT_TRUE(on.locked);
  ASSERT_EQ(step.events.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<evt::Locked>(step.events[0]));
  EXPECT_TRUE(step.view_changed);
  EXPECT_FALSE(step.persist);
  EXPECT_TRUE(handle(on, cmd::Lock{}).empty());  // already locked
}

TEST(AppLock, UnlockAsksOnceAndFailureKeepsTheLock) {
  State s = enabled_state();
  lock(s);
  auto first = handle(s, cmd::Unlock{});
  ASSERT_EQ(first.effects.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<app::effect::Authenticate>(first.effects[0]));
  EXPECT_TRUE(handle(s, cmd::Unlock{}).empty());  // one request outstanding

  auto failed = handle(s, cmd::Authenticated{false});
  EXPECT_TRUE(s.locked);
  EXPECT_FALSE(s.authenticating);
  EXPECT_TRUE(failed.events.empty());
  EXPECT_TRUE(failed.view_changed);

  handle(s, cmd::Unlock{});
  auto ok = handle(s, cmd::Authenticated{true});
  EXPECT_FALSE(s.locked);
  ASSERT_EQ(ok.events.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<evt::Unlocked>(ok.events[0]));
}

TEST(AppLock, SettingsChanges) {
  State s = enabled_state();
  lock(s);
  // The same values change nothing and keep the lock.
  EXPECT_TRUE(handle(s, cmd::SetSettings{s.settings}).empty());
  EXPECT_TRUE(s.locked);

  LockSettings no_idle = s.settings;
  no_idle.idle_minutes.reset();
  auto step = handle(s, cmd::SetSettings{no_idle});
  EXPECT_TRUE(step.persist && step.view_changed);
  EXPECT_TRUE(step.events.empty());
  EXPECT_TRUE(s.locked);

  LockSettings disabled = no_idle;
  disabled.enabled = false;
  auto off = handle(s, cmd::SetSettings{disabled});
  EXPECT_FALSE(s.locked);
  ASSERT_EQ(off.events.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<evt::Unlocked>(off.events[0]));
}

TEST(AppLock, SectionJson) {
  auto read = read_section(kernel::parse(R"({"settings":{"enabled":true,"idleMinutes":null,"onScreenLock":false},"x":1})").value());
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->settings.enabled);
  EXPECT_FALSE(read->settings.idle_minutes);
  EXPECT_FALSE(read->locked);
  EXPECT_EQ(kernel::dump(to_section_json(*read)),
            R"({"settings":{"enabled":true,"idleMinutes":null,"onScreenLock":false}})");
  // A missing section key takes the fresh-start defaults.
  EXPECT_EQ(read_section(kernel::Json::object())->settings, LockSettings{});
  EXPECT_EQ(read_lock_settings(kernel::parse(R"({"enabled":true})").value()).error(),
            "missing field `onScreenLock`");
}

}  // namespace
}  // namespace vardeko_core::security
