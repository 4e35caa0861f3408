#include "app/host/webview/downloads.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

namespace vardeko_lib::webview {
namespace {

class DownloadPath : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vardeko-downloads-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
  std::string saved(std::string_view proposed) {
    auto path = download_path(dir_, proposed);
    EXPECT_EQ(path.parent_path(), dir_) << path;
    return path.filename().string();
  }
  std::filesystem::path dir_;
};

TEST_F(DownloadPath, TakenNamesGetTheNextFreeNumberBeforeTheExtension) {
  EXPECT_EQ(saved("photo.jpg"), "photo.jpg");
  touch("photo.jpg");
  touch("photo (1).jpg");
  EXPECT_EQ(saved("photo.jpg"), "photo (2).jpg");
  touch("a.tar.gz");
  EXPECT_EQ(saved("a.tar.gz"), "a.tar (1).gz");
  touch(".bashrc");
  EXPECT_EQ(saved(".bashrc"), ".bashrc (1)");
  // A folder of that name is taken as well.
  std::filesystem::create_directory(dir_ / "report.pdf");
  EXPECT_EQ(saved("report.pdf"), "report (1).pdf");
}

TEST_F(DownloadPath, APageCannotLeaveTheFolderOrGoNameless) {
  EXPECT_EQ(saved("../../etc/passwd"), "passwd");
  EXPECT_EQ(saved("/tmp/x.txt"), "x.txt");
  for (auto proposed : {"", ".", "..", "sub/", "../.."}) {
    EXPECT_EQ(saved(proposed), "tai-ve") << proposed;
  }
  touch("tai-ve");
  EXPECT_EQ(saved(""), "tai-ve (1)");
  EXPECT_EQ(download_path(std::nullopt, "a.txt"), std::filesystem::path(".") / "a.txt");
}

}  // namespace
}  // namespace vardeko_lib::webview
