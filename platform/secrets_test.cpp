/*
 * Tests store_outcome alone, without a keychain: an error from the store passes through as its
 * text, and FALSE with no error still becomes the fixed failure text.
 */
#include "platform/secrets.h"

#include <gtest/gtest.h>

namespace vardeko_platform::secrets {
namespace {

TEST(StoreOutcome, FalseIsAFailureWithOrWithoutAnError) {
  EXPECT_TRUE(store_outcome(true, std::nullopt));
  EXPECT_EQ(store_outcome(false, "Cannot create an item in a locked collection"),
            std::unexpected(std::string("Cannot create an item in a locked collection")));
  EXPECT_EQ(store_outcome(false, std::nullopt),
            std::unexpected(std::string("the keychain did not store the password")));
}

}  // namespace
}  // namespace vardeko_platform::secrets
