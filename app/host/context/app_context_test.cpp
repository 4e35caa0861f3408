/*
 * Checks that the context builds from the fixed constants, that the version reader takes only
 * strict MAJOR.MINOR.PATCH, that the window icon is a 32 by 32 RGBA image with a see-through rim,
 * and that run::on_context_thread gives a builder a large stack and turns a thrown exception into
 * an error value.
 */
#include "app/host/context/app_context.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/host/run.h"

namespace vardeko_lib {
namespace {

TEST(AppContext, FixedIdentityAndVersion) {
  auto context = run::inner();
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->config.product_name, "Vardeko");
  EXPECT_EQ(config::kVersion, "0.1.0");
  EXPECT_EQ(context->package.version, (config::SemVer{0, 1, 0}));
  EXPECT_EQ(context->package.module_name, "vardeko");
  EXPECT_EQ(config::kKeychainService, std::string(config::kIdentifier) + ".proxy");
  EXPECT_EQ(context->config.dev_server.port, 1420);
  EXPECT_EQ(context->config.dev_server.path, "/");
  EXPECT_NE(context->permissions, nullptr);
}

TEST(AppContext, VersionReader) {
  EXPECT_EQ(config::parse_semver("10.20.3"), (config::SemVer{10, 20, 3}));
  // Each is refused: empty, too few or too many parts, a leading zero, a non-digit, an empty part,
  // a sign.
  for (const char* bad : {"", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1..3", "-1.2.3"})
    EXPECT_EQ(config::parse_semver(bad), std::nullopt) << bad;
}

TEST(AppContext, WindowIconHasATransparentRimAndAnOpaqueBody) {
  auto icon = config::default_window_icon();
  // 4096 = 32 × 32 pixels × 4 bytes; the lambda reads byte 3 of each pixel, so pixel (1, 2) is
  // index (2*32 + 1)*4 + 3 = 263.
  ASSERT_EQ(icon.size(), 4096u);
  auto alpha = [&](std::size_t x, std::size_t y) { return icon[(y * 32 + x) * 4 + 3]; };
  for (std::size_t i = 0; i < 32; ++i) {
    EXPECT_LT(alpha(i, 0), 255);
    EXPECT_LT(alpha(i, 31), 255);
    EXPECT_LT(alpha(0, i), 255);
    EXPECT_LT(alpha(31, i), 255);
  }
  EXPECT_EQ(alpha(0, 0), 0);
  for (std::size_t y = 4; y < 28; ++y)
    for (std::size_t x = 4; x < 28; ++x) EXPECT_EQ(alpha(x, y), 255) << x << "," << y;
}

TEST(AppContext, BuiltOnAThreadWithALargeStack) {
  auto big_frame = []() -> std::expected<AppContext, std::string> {
    // Uses more stack than a default 8 MiB thread could spare after its guard
    // pages, but well within the context thread's.
    volatile char frame[6 * 1024 * 1024];
    // Writing at both ends of the volatile frame makes the whole 6 MiB really used before the
    // builder runs.
    frame[0] = 1;
    frame[sizeof(frame) - 1] = 1;
    return run::inner();
  };
  auto context = run::on_context_thread(big_frame);
  ASSERT_TRUE(context);
  EXPECT_TRUE(*context);
}

TEST(AppContext, AnExceptionWhileBuildingIsAFailedContextNotACrash) {
  auto throwing = []() -> std::expected<AppContext, std::string> {
    throw std::runtime_error("bad icon");
  };
  auto context = run::on_context_thread(throwing);
  // The outer value says the thread ran; the inner one is the builder's result, here the
  // exception's what() text.
  ASSERT_TRUE(context) << "the thread itself ran";
  ASSERT_FALSE(*context);
  EXPECT_EQ(context->error(), "bad icon");
}

}  // namespace
}  // namespace vardeko_lib
