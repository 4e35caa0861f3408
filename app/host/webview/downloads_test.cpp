#include "app/host/webview/downloads.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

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
    if (!path) {
      ADD_FAILURE() << path.error();
      return {};
    }
    EXPECT_EQ(path->parent_path(), dir_) << *path;
    return path->filename().string();
  }
  std::filesystem::path dir_;
};

std::string times(std::size_t n, std::string_view piece) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST_F(DownloadPath, NameRules) {
  const std::string l251 = times(251, "L");
  struct Case {
    std::vector<std::string> existing;  // files, and folders ending in "/"
    std::string proposed;
    std::string saved;
  };
  const std::vector<Case> cases = {
      {{}, "photo.jpg", "photo.jpg"},
      {{"photo.jpg", "photo (1).jpg"}, "photo.jpg", "photo (2).jpg"},
      {{"a.tar.gz"}, "a.tar.gz", "a.tar (1).gz"},
      {{".bashrc"}, ".bashrc", ".bashrc (1)"},
      {{"report.pdf/"}, "report.pdf", "report (1).pdf"},
      // Too long for the file system: cut to 255 bytes, the extension kept.
      {{}, times(300, "L") + ".txt", l251 + ".txt"},
      {{}, l251 + ".txt", l251 + ".txt"},
      // Taken at the limit: the stem makes room for the number.
      {{l251 + ".txt"}, l251 + ".txt", times(247, "L") + " (1).txt"},
      // Cut between characters, never inside one (ả is three bytes).
      {{}, times(100, "ả") + ".txt", times(83, "ả") + ".txt"},
      // An "extension" that cannot be kept is cut with the rest.
      {{}, "a." + times(300, "x"), "a." + times(253, "x")},
      {{"a." + times(253, "x")}, "a." + times(300, "x"), "a." + times(249, "x") + " (1)"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    for (const auto& name : c.existing) {
      if (name.ends_with('/')) {
        std::filesystem::create_directory(dir_ / name.substr(0, name.size() - 1));
      } else {
        touch(name);
      }
    }
    const std::string got = saved(c.proposed);
    EXPECT_EQ(got, c.saved) << c.proposed.substr(0, 40) << "…";
    EXPECT_LE(got.size(), 255u);
  }
}

// A name the file system refuses is an error at once, never an endless search
// through numbers that are refused as well.
TEST_F(DownloadPath, ALookupErrorIsAnErrorNotATakenName) {
  auto path = download_path(dir_, times(300, "L") + ".txt", 1000);
  ASSERT_FALSE(path);
  EXPECT_NE(path.error().find("too long"), std::string::npos) << path.error();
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
  EXPECT_EQ(file_name_limit(dir_), 255u);
}

}  // namespace
}  // namespace vardeko_lib::webview
