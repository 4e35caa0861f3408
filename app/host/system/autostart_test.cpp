/*
 * Tests the autostart entry's location, its text and quoting, and enable, disable and is_enabled
 * against a temporary config folder. The fixture points XDG_CONFIG_HOME and HOME into a fresh
 * temporary folder and puts back their earlier values afterwards. Tests therefore never touch the
 * user's own entry.
 */
#include "app/host/system/autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vardeko_lib::system {
namespace {

namespace fs = std::filesystem;

// Reads a whole file into a string; a missing file gives empty text.
std::string read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Points XDG_CONFIG_HOME (and HOME) at a fresh folder for one test.
class AutostartTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's with a unique name and creates the folder. The config and home
  // folders inside it are not created, so enable has to make them.
  void SetUp() override {
    char pattern[] = "/tmp/vardeko-autostart-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    keep("XDG_CONFIG_HOME");
    keep("HOME");
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
  }
  // A variable that was unset before is unset again rather than set to empty, so the environment
  // ends as it started.
  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    fs::remove_all(root);
  }
  // Saves a variable's value, or the fact that it was unset.
  void keep(const char* name) {
    const char* value = std::getenv(name);
    saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  fs::path root;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// With an absolute XDG_CONFIG_HOME the entry lives under it. An empty or relative value falls back
// to HOME/.config, and without HOME as well there is no path.
TEST_F(AutostartTest, EntryLivesUnderTheConfigFolder) {
  EXPECT_EQ(autostart_entry_path("vn.vardeko.app"),
            root / "config" / "autostart" / "vn.vardeko.app.desktop");
  // A relative or empty XDG_CONFIG_HOME does not count.
  for (const char* ignored : {"", "relative/config"}) {
    setenv("XDG_CONFIG_HOME", ignored, 1);
    EXPECT_EQ(autostart_entry_path("vn.vardeko.app"),
              root / "home" / ".config" / "autostart" / "vn.vardeko.app.desktop");
  }
  unsetenv("HOME");
  EXPECT_FALSE(autostart_entry_path("vn.vardeko.app").has_value());
}

TEST(AutostartEntry, RunsTheProgramWithTheAutostartArgument) {
  EXPECT_EQ(autostart_entry("Vardeko", "/usr/bin/vardeko"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Vardeko\n"
            "Exec=/usr/bin/vardeko --autostart\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
}

// The expectations pass through two levels of escaping, the C++ literal's and the entry's. The
// path's a$b"c is first quoted as a\$b\"c, and the entry then doubles each backslash, so the file
// holds a\\$b\\"c. A path with "%" but no reserved character stays unquoted, with the percent
// doubled.
TEST(AutostartEntry, QuotesAPathThatNeedsIt) {
  struct Case {
    const char* path;
    const char* exec;
  };
  const Case cases[] = {
      {"/opt/My Apps/vardeko", "Exec=\"/opt/My Apps/vardeko\" --autostart"},
      {"/opt/100%/vardeko", "Exec=/opt/100%%/vardeko --autostart"},
      {"/opt/a$b\"c/vardeko", "Exec=\"/opt/a\\\\$b\\\\\"c/vardeko\" --autostart"},
      {"/opt/back\\slash/vardeko", "Exec=\"/opt/back\\\\\\\\slash/vardeko\" --autostart"},
  };
  for (const Case& c : cases) {
    auto text = autostart_entry("Vardeko", c.path);
    ASSERT_TRUE(text) << c.path;
    EXPECT_NE(text->find(std::string(c.exec) + "\n"), std::string::npos) << *text;
  }
  // A newline in the path makes the entry an error.
  EXPECT_FALSE(autostart_entry("Vardeko", "/opt/line\nbreak/vardeko").has_value());
}

// Disabling before enabling succeeds, and the written entry equals the text built for this test
// program. Enabling again leaves exactly one file in the folder, so no temporary file stays
// behind, and disable removes the entry.
TEST_F(AutostartTest, EnableWritesTheEntryAndDisableRemovesIt) {
  XdgAutostart autostart("Vardeko", "vn.vardeko.app");
  fs::path entry = root / "config" / "autostart" / "vn.vardeko.app.desktop";
  EXPECT_EQ(autostart.is_enabled(), false);
  EXPECT_TRUE(autostart.disable()) << "removing a missing entry is no error";

  ASSERT_TRUE(autostart.enable());
  EXPECT_EQ(autostart.is_enabled(), true);
  EXPECT_EQ(read(entry), *autostart_entry("Vardeko", *current_executable()));
  ASSERT_TRUE(autostart.enable()) << "enabling again replaces the entry";
  EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()),
            1);

  ASSERT_TRUE(autostart.disable());
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(autostart.is_enabled(), false);
}

// A plain file where the config folder should be makes creating the autostart folder fail. enable
// reports that before writing anything.
TEST_F(AutostartTest, EnableFailsWhereTheFolderCannotBeMade) {
  std::ofstream(root / "config") << "a file where the folder should be";
  XdgAutostart autostart("Vardeko", "vn.vardeko.app");
  auto enabled = autostart.enable();
  ASSERT_FALSE(enabled);
  EXPECT_NE(enabled.error().find("cannot create"), std::string::npos) << enabled.error();
}

}  // namespace
}  // namespace vardeko_lib::system
