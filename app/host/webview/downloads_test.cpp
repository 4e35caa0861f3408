#include "app/host/webview/downloads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <thread>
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
  // The name a download gets now: reserved, then let go as if never saved,
  // which takes its empty file away again.
  std::string saved(std::string_view proposed) {
    auto path = names_.reserve(dir_, proposed);
    if (!path) {
      ADD_FAILURE() << path.error();
      return {};
    }
    EXPECT_EQ(path->parent_path(), dir_) << *path;
    EXPECT_TRUE(std::filesystem::is_regular_file(*path)) << *path;
    names_.release(*path, false);
    EXPECT_FALSE(std::filesystem::exists(*path)) << *path;
    return path->filename().string();
  }
  std::filesystem::path dir_;
  DownloadNames names_;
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
  auto path = names_.reserve(dir_, times(300, "L") + ".txt", 1000);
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
  EXPECT_EQ(file_name_limit(dir_), 255u);
}

// Without a usable folder there is no name at all: nothing is created
// anywhere else instead.
TEST_F(DownloadPath, AnUnusableFolderIsAnError) {
  touch("plain");
  ::symlink((dir_ / "nowhere").c_str(), (dir_ / "dangling.txt").c_str());
  for (const auto& folder : {dir_ / "plain", dir_ / "missing"}) {
    auto path = names_.reserve(folder, "a.txt");
    EXPECT_FALSE(path) << *path;
  }
  // A dangling link is taken, never written through.
  EXPECT_EQ(saved("dangling.txt"), "dangling (1).txt");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "nowhere"));
}

// Downloads of one name at once, from many threads, each get a file of their
// own; while one is in progress its name stays taken even if its file goes.
TEST_F(DownloadPath, SimultaneousReservationsGetDistinctFiles) {
  constexpr int kThreads = 8, kEach = 25;
  std::vector<std::vector<std::filesystem::path>> got(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) {
          auto path = names_.reserve(dir_, "many.txt");
          if (path) got[t].push_back(*path);
        }
      });
    }
  }
  std::set<std::filesystem::path> distinct;
  for (const auto& paths : got) distinct.insert(paths.begin(), paths.end());
  EXPECT_EQ(distinct.size(), std::size_t{kThreads * kEach});
  for (const auto& path : distinct) EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;

  std::filesystem::remove(dir_ / "many.txt");
  auto next = names_.reserve(dir_, "many.txt");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->filename(), "many (200).txt");
}

// A download that was not saved takes its empty file with it; what the engine
// or anyone else put there is left.
TEST_F(DownloadPath, AFailedDownloadLeavesNoEmptyFile) {
  auto empty = names_.reserve(dir_, "a.txt");
  auto written = names_.reserve(dir_, "a.txt");
  auto kept = names_.reserve(dir_, "a.txt");
  ASSERT_TRUE(empty && written && kept);
  std::ofstream(*written) << "partial";
  names_.release(*empty, false);
  names_.release(*written, false);
  names_.release(*kept, true);
  EXPECT_FALSE(std::filesystem::exists(*empty));
  EXPECT_TRUE(std::filesystem::exists(*written));
  EXPECT_TRUE(std::filesystem::exists(*kept));
  // Released names are free again.
  EXPECT_EQ(saved("a.txt"), "a.txt");
}

}  // namespace
}  // namespace vardeko_lib::webview
