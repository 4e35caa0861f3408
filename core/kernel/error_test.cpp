/*
 * Checks the JSON and text forms of errors with no, empty and real detail, and that each code's
 * JSON spelling maps back to the same code.
 */
#include "core/kernel/error.h"

#include <gtest/gtest.h>

namespace vardeko_core::kernel {
namespace {

TEST(AppError, JsonAndTextForms) {
  AppError bare(ErrorCode::Internal);
  EXPECT_EQ(dump(to_json(bare)), R"({"code":"internal"})");
  EXPECT_EQ(bare.text(), "Internal");
  // An empty detail is not the same as none: JSON keeps it and the text still gets ": ".
  AppError empty(ErrorCode::Internal, "");
  EXPECT_EQ(dump(to_json(empty)), R"({"code":"internal","detail":""})");
  EXPECT_EQ(empty.text(), "Internal: ");
  AppError disk(ErrorCode::StorageFailed, "No space left");
  EXPECT_EQ(dump(to_json(disk)), R"({"code":"storage_failed","detail":"No space left"})");
  EXPECT_EQ(disk.text(), "StorageFailed: No space left");
  EXPECT_EQ(read_app_error(to_json(disk)).value(), disk);
}

TEST(ErrorCode, EveryCodeRoundTrips) {
  for (std::size_t i = 0; i < kErrorCodeCount; ++i) {
    auto code = static_cast<ErrorCode>(i);
    EXPECT_EQ(code_from_json(code_json(code)), code);
  }
  EXPECT_EQ(code_json(ErrorCode::ShortcutFailed), "shortcut_failed");
  EXPECT_EQ(code_name(ErrorCode::AlreadyInTrash), "AlreadyInTrash");
  // Only the snake_case spelling parses; the display name is rejected.
  EXPECT_FALSE(code_from_json("Internal"));
}

}  // namespace
}  // namespace vardeko_core::kernel
