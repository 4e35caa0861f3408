/*
 * Checks the text helpers. trim removes Unicode White_Space from both ends but keeps other code
 * points, such as the zero-width space. Counting and clipping work on scalars, not bytes, and the
 * cases use multi-byte letters and emoji.
 */
#include "core/kernel/text.h"

#include <gtest/gtest.h>

namespace vardeko_core::kernel {
namespace {

TEST(Text, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(trim("  a b \t\n"), "a b");
  EXPECT_EQ(trim("\u00a0\u3000Zalo\u2003\u0085"), "Zalo");
  EXPECT_EQ(trim("\u200bx"), "\u200bx");  // zero-width space is not White_Space
  EXPECT_EQ(trim(" \u2028 "), "");
  EXPECT_EQ(trim("Tiếng Việt "), "Tiếng Việt");
}

TEST(Text, CountsAndClipsScalars) {
  EXPECT_EQ(scalar_count("Việt"), 4u);
  EXPECT_EQ(scalar_count("😀a"), 2u);
  EXPECT_EQ(first_scalars("ệệệ", 2), "ệệ");
  EXPECT_EQ(clip_with_ellipsis("abcdef", 6), "abcdef");
  // Clipping to 6 keeps 5 scalars and gives the sixth place to the ellipsis.
  EXPECT_EQ(clip_with_ellipsis("abcdefg", 6), "abcde…");
  EXPECT_EQ(clip_with_ellipsis("😀😀😀", 2), "😀…");
}

}  // namespace
}  // namespace vardeko_core::kernel
