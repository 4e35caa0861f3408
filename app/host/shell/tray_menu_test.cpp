/*
 * Tests the tray's title and menu. Entries are flattened into text lines, so a whole menu compares
 * in one expectation.
 */
#include "app/host/shell/tray_menu.h"

#include <gtest/gtest.h>

namespace vardeko_lib::shell::tray {
namespace {

using vardeko_core::app::TrayItem;
using vardeko_core::app::TrayView;
using vardeko_core::kernel::AccountId;

// Separators become "---", and items become "id label", with " [disabled]" appended when greyed
// out.
std::vector<std::string> lines(const std::vector<menu::Entry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) {
    if (e.kind == menu::Entry::Kind::Separator) {
      out.push_back("---");
    } else {
      out.push_back(e.id + " " + e.label + (e.enabled ? "" : " [disabled]"));
    }
  }
  return out;
}

// Zero shows nothing, 100 is the first capped value, and the 32-bit maximum is capped too.
TEST(TrayTitle, ShowsTheTotalUpTo99) {
  const std::pair<std::uint32_t, std::string_view> cases[] = {
      {0, ""}, {1, "1"}, {7, "7"}, {99, "99"}, {100, "99+"}, {4000, "99+"}, {UINT32_MAX, "99+"}};
  for (const auto& [total, text] : cases) EXPECT_EQ(title(total), text) << total;
}

TEST(TrayMenu, EmptyViewShowsThePlaceholder) {
  EXPECT_EQ(lines(build_menu(TrayView{})),
            (std::vector<std::string>{"none Không có tin chưa đọc [disabled]", "---",
                                      "pause Tạm dừng thông báo 1 giờ", "show Mở Vardeko", "---",
                                      "quit Thoát Vardeko"}));
}

// Labels pass through as given, "<b>" included. A count over 99 shows in full in the menu even
// though the title caps it. paused turns the pause item into resume, and lock_enabled adds the
// lock item before show.
TEST(TrayMenu, ListsUnreadAccountsThenResumeAndLock) {
  TrayView view{.items = {TrayItem{AccountId("a1"), "Lan", 3},
                          TrayItem{AccountId("b2"), "Công việc <b>", 120}},
                .total = 123,
                .paused = true,
                .lock_enabled = true};
  EXPECT_EQ(lines(build_menu(view)),
            (std::vector<std::string>{"open-a1 Lan (3)", "open-b2 Công việc <b> (120)", "---",
                                      "pause Bật lại thông báo", "lock Khóa Vardeko",
                                      "show Mở Vardeko", "---", "quit Thoát Vardeko"}));
}

}  // namespace
}  // namespace vardeko_lib::shell::tray
