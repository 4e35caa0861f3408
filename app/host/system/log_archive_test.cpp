/*
 * Tests ZipArchiver on real folders under a fresh temporary directory. Each test writes files
 * below root/state/logs, archives them, and reads the archive back through entries, which maps
 * each member's name to its content.
 */
#include "app/host/system/log_archive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>

namespace vardeko_lib::system {
namespace {

namespace fs = std::filesystem;

// The archive's entries by name, each with its content (folders: empty).
std::map<std::string, std::string> entries(const fs::path& archive) {
  std::map<std::string, std::string> out;
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  // An archive that cannot be opened yields an empty map, which fails any comparison with expected
  // entries.
  if (zip == nullptr) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
    // Sized from the stat, so folder entries, whose size is 0, come out empty.
    std::string content(stat.size, '\0');
    if (zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0)) {
      zip_fread(file, content.data(), stat.size);
      zip_fclose(file);
    }
    out[stat.name] = content;
  }
  zip_close(zip);
  return out;
}

class ZipArchiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vardeko-zip-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    // Every test starts with logs and its subfolder old already in place.
    fs::create_directories(root / "state" / "logs" / "old");
  }
  // Removes the whole temporary tree, archives included.
  void TearDown() override { fs::remove_all(root); }
  void write(const fs::path& file, std::string_view text) { std::ofstream(root / file) << text; }
  fs::path root;
  ZipArchiver archiver;
};

TEST_F(ZipArchiverTest, HoldsTheFolderItselfAsTheTopEntry) {
  write("state/logs/vardeko.2026-12-10.log", "one\n");
  write("state/logs/vardeko.2026-12-11.log", "");
  write("state/logs/old/note.txt", "kept");
  // A symbolic link to a file outside the folder must appear in the archive neither as a link nor
  // as that file's content.
  fs::create_symlink("/etc/passwd", root / "state/logs/link");
  fs::path archive = root / "Downloads" / "Vardeko-nhat-ky-1.zip";

  // The Downloads folder does not exist yet; a trailing separator changes nothing.
  ASSERT_TRUE(archiver.zip_folder(root / "state" / "logs" / "", archive));
  // Folders end in "/", the empty log is present with no content, and the link is absent.
  EXPECT_EQ(entries(archive), (std::map<std::string, std::string>{
                                  {"logs/", ""},
                                  {"logs/old/", ""},
                                  {"logs/old/note.txt", "kept"},
                                  {"logs/vardeko.2026-12-10.log", "one\n"},
                                  {"logs/vardeko.2026-12-11.log", ""},
                              }));

  // The same name again replaces the archive.
  write("state/logs/vardeko.2026-12-10.log", "one\ntwo\n");
  ASSERT_TRUE(archiver.zip_folder(root / "state" / "logs", archive));
  EXPECT_EQ(entries(archive).at("logs/vardeko.2026-12-10.log"), "one\ntwo\n");
}

TEST_F(ZipArchiverTest, FailsWithoutLeavingAnything) {
  // A missing source folder fails before any archive is opened, so no file appears.
  EXPECT_FALSE(archiver.zip_folder(root / "missing", root / "a.zip"));
  EXPECT_FALSE(fs::exists(root / "a.zip"));

  // A regular file where the destination folder should be makes that folder impossible to create.
  write("blocker", "a file where the folder should be");
  auto zipped = archiver.zip_folder(root / "state" / "logs", root / "blocker" / "a.zip");
  EXPECT_FALSE(zipped);
  // Only "state" and "blocker" remain in root, so the failed run left no archive or other file
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace vardeko_lib::system
