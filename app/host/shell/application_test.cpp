/*
 * Checks that autostarted compares each whole argument, case-sensitively, against "--autostart". A
 * match anywhere in the list counts; extra characters, a changed case, a leading space or an empty
 * list give false.
 */
#include "app/host/shell/application.h"

#include <gtest/gtest.h>

namespace vardeko_lib::shell {
namespace {

TEST(Autostarted, OnlyTheExactArgumentCounts) {
  using Args = std::vector<std::string>;
  EXPECT_TRUE(autostarted(Args{"/usr/bin/vardeko", "--autostart"}));
  EXPECT_TRUE(autostarted(Args{"vardeko", "x", "--autostart", "y"}));
  EXPECT_FALSE(autostarted(Args{"vardeko"}));
  EXPECT_FALSE(autostarted(Args{"vardeko", "--autostart=1"}));
  EXPECT_FALSE(autostarted(Args{"vardeko", "--Autostart"}));
  EXPECT_FALSE(autostarted(Args{"vardeko", "--autostar"}));
  EXPECT_FALSE(autostarted(Args{"vardeko", " --autostart"}));
  EXPECT_FALSE(autostarted(Args{}));
}

}  // namespace
}  // namespace vardeko_lib::shell
