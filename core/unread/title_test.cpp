#include <gtest/gtest.h>

#include "core/unread/unread.h"

namespace vardeko_core::unread {
namespace {

TEST(CountFromTitle, FirstNumericGroupDecides) {
  const std::string twenty_nines = "(" + std::string(20, '9') + ")";
  const struct {
    std::string title;
    std::uint32_t count;
  } cases[] = {
      {"(3) WhatsApp", 3},
      {"(99+) Messenger", 99},
      {"Chat (12)", 12},
      {"( 7 )", 7},
      {"(\u00a07\u3000)", 7},  // Unicode white space is trimmed too
      {"(5++)", 5},
      {"(007)", 7},
      {"(a) (5)", 5},
      {"[4] Inbox (2)", 2},  // brackets are not counts
      {"(1,2)", 0},
      {"(+5)", 0},
      {"(0) (5)", 0},
      {"((3))", 0},
      {"(5", 0},
      {"()", 0},
      {"(+)", 0},
      {"Inbox", 0},
      {"", 0},
      {"(4294967295)", 4294967295u},
      {"(4294967296)", 4294967295u},
      {twenty_nines, 4294967295u},
      // Arabic-Indic and full-width digits are passed over; the search goes on.
      {"(\u0663) Chat", 0},
      {"(\u0663) (4)", 4},
      {"(\uff15) (6)", 6},
  };
  for (const auto& c : cases) EXPECT_EQ(count_from_title(c.title), c.count) << c.title;
}

}  // namespace
}  // namespace vardeko_core::unread
