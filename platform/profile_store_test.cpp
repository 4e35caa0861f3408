/*
 * Checks the folder-name form both ways, then works in a fresh temporary folder for each test.
 * Listing must pick out just the UUID-named directories, in name order. Removal must delete one
 * profile's folder with its contents, leave another alone and accept a profile that has no folder.
 * TempFolder creates its folder with mkdtemp and removes it, with all it holds, afterwards.
 */
#include "platform/profile_store.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vardeko_platform {
namespace {

namespace fs = std::filesystem;

constexpr ProfileBytes kProfile = {0x12, 0x3e, 0x45, 0x67, 0xe8, 0x9b, 0x12, 0xd3,
                                   0xa4, 0x56, 0x42, 0x66, 0x14, 0x17, 0x40, 0x00};
constexpr ProfileBytes kOther = {0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vardeko-profiles-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST(ProfileFolderName, IsTheCanonicalUuidTextAndOnlyThatParses) {
  EXPECT_EQ(profile_folder_name(kProfile), "123e4567-e89b-12d3-a456-426614174000");
  EXPECT_EQ(parse_profile_folder_name("123e4567-e89b-12d3-a456-426614174000"), kProfile);
  // Each is refused: uppercase, no hyphens, one digit short, one digit too many, a hyphen moved, a
  // non-hex digit, empty text and a state file's name.
  for (const char* name : {"123E4567-E89B-12D3-A456-426614174000", "123e4567e89b12d3a456426614174000",
                           "123e4567-e89b-12d3-a456-42661417400", "123e4567-e89b-12d3-a456-4266141740000",
                           "123e4567-e89b-12d3a-456-426614174000", "g23e4567-e89b-12d3-a456-426614174000",
                           "", "state.json"}) {
    EXPECT_FALSE(parse_profile_folder_name(name)) << name;
  }
}

TEST_F(TempFolder, ListsOnlyUuidFoldersInNameOrder) {
  fs::create_directories(root_ / profile_folder_name(kOther));
  fs::create_directories(root_ / profile_folder_name(kProfile) / "data");
  fs::create_directories(root_ / "not-a-profile");
  // Both this file and the link below bear valid profile names, yet neither is listed, since only
  // directories that are not links count; the link's name would otherwise sort first.
  std::ofstream(root_ / "123e4567-e89b-12d3-a456-426614174001");  // a file, not a folder
  fs::create_directory_symlink(root_ / profile_folder_name(kOther),
                               root_ / "00000000-0000-0000-0000-000000000000");

  auto listed = list_profiles(root_);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, (std::vector<ProfileBytes>{kProfile, kOther}));
}

TEST_F(TempFolder, MissingDataFolderHoldsNoProfiles) {
  auto listed = list_profiles(root_ / "absent");
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_TRUE(listed->empty());
}

TEST_F(TempFolder, RemovesOneProfileAndToleratesAMissingOne) {
  ProfilePaths paths = profile_paths(root_, kProfile);
  fs::create_directories(paths.data / "localstorage");
  std::ofstream(paths.cookies) << "x";
  fs::create_directories(profile_paths(root_, kOther).root);

  ASSERT_TRUE(remove_profile(root_, kProfile));
  EXPECT_FALSE(fs::exists(paths.root));
  EXPECT_TRUE(fs::exists(profile_paths(root_, kOther).root));
  EXPECT_TRUE(remove_profile(root_, kProfile));
}

}  // namespace
}  // namespace vardeko_platform
