/*
 * Tests that AccountLabels keeps only the newest label recorded for each account until take
 * removes it. Also checks that both counters step by one, and that the window and popup label
 * helpers build names that from_webview_label reads as no account.
 */
#include "app/host/webview/labels.h"

#include <gtest/gtest.h>

namespace vardeko_lib::webview {
namespace {

TEST(AccountLabels, KeepsTheNewestLabelUntilTaken) {
  AccountLabels labels;
  AccountId a("a"), b("b");
  EXPECT_EQ(labels.get(a), std::nullopt);
  labels.record(a, "acct-a_1");
  labels.record(b, "acct-b_2");
  // Recording a second label for a replaces "acct-a_1", so get and take see only the newest one.
  labels.record(a, "acct-a_3");
  EXPECT_EQ(labels.get(a), "acct-a_3");
  EXPECT_EQ(labels.take(a), "acct-a_3");
  // take removed the label, so a second take finds nothing, while b's label is untouched.
  EXPECT_EQ(labels.take(a), std::nullopt);
  EXPECT_EQ(labels.get(b), "acct-b_2");
}

TEST(Labels, CountersGrowByOneAndNameTheWindows) {
  auto n = next_generation();
  EXPECT_EQ(next_generation(), n + 1);
  auto m = next_popup_number();
  EXPECT_EQ(next_popup_number(), m + 1);
  EXPECT_EQ(detached_window_label("acct-x_4"), "win-acct-x_4");
  EXPECT_EQ(popup_label(AccountId("x"), 7), "popup-x-7");
  // A popup's label names no account, so its page messages are not taken.
  EXPECT_EQ(AccountId::from_webview_label(popup_label(AccountId("x"), 7)), std::nullopt);
  EXPECT_EQ(AccountId::from_webview_label(detached_window_label("acct-x_4")), std::nullopt);
}

}  // namespace
}  // namespace vardeko_lib::webview
