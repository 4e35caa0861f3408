/*
 * Checks that a call off the main thread and a proxy host with a NUL are both refused with their
 * exact texts, and that neither one creates the profile folder.
 */
#include "platform/webview_configuration.h"

#include <gtest/gtest.h>

#include <thread>

namespace vardeko_platform {
namespace {

TEST(WebviewConfiguration, RefusesOtherThreadsAndBadProxiesBeforeTouchingAnything) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vardeko-never-made";
  const ProfileBytes profile{1};
  std::expected<WebviewConfiguration, std::string> from_thread = std::unexpected("not run");
  std::thread([&] { from_thread = webview_configuration(folder, profile, std::nullopt); }).join();
  ASSERT_FALSE(from_thread);
  EXPECT_EQ(from_thread.error(), "webview_configuration must run on the main thread");

  // The length argument keeps the embedded NUL, which a plain literal would cut off.
  ProxySpec bad{std::string("h\0", 2), {}, {}, 8080, ProxyKind::HttpConnect};
  auto refused = webview_configuration(folder, profile, bad);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "proxy host contains NUL");
  // The folder is still absent, which shows both refusals happened before any filesystem work.
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace vardeko_platform
