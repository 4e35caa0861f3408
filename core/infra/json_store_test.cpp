#include "core/infra/json_store.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/app/persisted_test_support.h"

namespace vardeko_core::infra {
namespace {

namespace fs = std::filesystem;
using app::Persisted;
using kernel::ErrorCode;

void put(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Names of the files in a folder, sorted.
std::vector<std::string> files(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The files set aside, in name order.
std::vector<fs::path> set_aside(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().starts_with("state.broken-")) found.push_back(e.path());
  std::sort(found.begin(), found.end());
  return found;
}

class JsonStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vardeko-store-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
};

// A file any version of this program can read, with one value away from the default.
constexpr std::string_view kSmallText = R"({"version":1,"sessions":{"lastActive":"kept"}})";
const Persisted kSmall = [] {
  Persisted p;
  p.sessions.last_active = kernel::AccountId("kept");
  return p;
}();
const Persisted kSample = app::testing::sample_state();
const std::string kSampleText = app::write_persisted(kSample);
const std::string kDefaultText = app::write_persisted(Persisted::make_default());

TEST_F(JsonStoreTest, NothingSavedLoadsTheFirstStartAndCreatesNothing) {
  JsonStore store(dir);
  EXPECT_EQ(store.path(), dir / "state.json");
  EXPECT_EQ(store.backup_path(), dir / "state.json.bak");
  EXPECT_EQ(store.temp_path(), dir / "state.json.tmp");
  auto p = store.load();
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(*p, Persisted::make_default());
  store.quarantine();
  EXPECT_TRUE(files(dir).empty());
}

TEST_F(JsonStoreTest, SavedStateLoadsBackAndSavesTheSameBytes) {
  const fs::path folder = dir / "a" / "b";  // created by the first save
  JsonStore store(folder);
  ASSERT_TRUE(store.save(kSample));
  EXPECT_EQ(files(folder), std::vector<std::string>{"state.json"});  // no backup of nothing
  EXPECT_EQ(get(store.path()), kSampleText);

  auto loaded = store.load();
  ASSERT_TRUE(loaded) << loaded.error().text();
  EXPECT_EQ(*loaded, kSample);
  ASSERT_TRUE(store.save(*loaded));
  EXPECT_EQ(get(store.path()), kSampleText);

  // The backup holds what the file held before the last save.
  ASSERT_TRUE(store.save(Persisted::make_default()));
  EXPECT_EQ(get(store.backup_path()), kSampleText);
  EXPECT_EQ(get(store.path()), kDefaultText);
  EXPECT_EQ(files(folder), (std::vector<std::string>{"state.json", "state.json.bak"}));
}

TEST_F(JsonStoreTest, StateFileFromAnOlderVersionIsRead) {
  JsonStore store(dir);
  put(store.path(), R"({"version":0,"security":{"settings":{"enabled":true,"onScreenLock":true}}})");
  auto p = store.load();
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_TRUE(p->security.settings.enabled);
  EXPECT_EQ(p->security.settings.idle_minutes, std::nullopt);
}

TEST_F(JsonStoreTest, KeyGivenTwiceInTheStateFileKeepsTheLaterValue) {
  JsonStore store(dir);
  put(store.path(), R"({"version":1,"sessions":{"lastActive":"lost","lastActive":"kept"}})");
  EXPECT_EQ(store.load(), kSmall);
}

// An unreadable state file gives way to a good backup and is kept aside, so the
// next save cannot copy it over that backup.
TEST_F(JsonStoreTest, UnreadableStateFileFallsBackToTheBackupAndIsSetAside) {
  const std::string_view unreadable[] = {
      "",
      "{",
      R"({"version":2})",
      R"({"version":1} x)",
      R"({"accounts":{}})",
  };
  for (std::string_view text : unreadable) {
    SCOPED_TRACE(text);
    fs::remove_all(dir);
    fs::create_directory(dir);
    JsonStore store(dir);
    put(store.path(), text);
    put(store.backup_path(), kSmallText);

    auto p = store.load();
    ASSERT_TRUE(p) << p.error().text();
    EXPECT_EQ(*p, kSmall);
    EXPECT_FALSE(fs::exists(store.path()));
    auto aside = set_aside(dir);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(aside[0].filename().string().ends_with(".json"));
    EXPECT_EQ(get(aside[0]), text);

    ASSERT_TRUE(store.save(Persisted::make_default()));
    EXPECT_EQ(get(store.backup_path()), kSmallText);
    EXPECT_EQ(get(store.path()), kDefaultText);
  }
}

TEST_F(JsonStoreTest, LoadFailsWithTheStateFilesErrorWhenNoBackupHelps) {
  struct Case {
    std::string_view state;  // empty view: no file
    std::optional<std::string_view> backup;
    std::string_view detail;
  };
  const Case cases[] = {
      {R"({"version":2})", std::nullopt, "state.json is from a newer Vardeko (schema 2)"},
      {R"({"version":18446744073709551615})", std::nullopt,
       "state.json is from a newer Vardeko (schema 18446744073709551615)"},
      {R"({"version":1}{})", std::nullopt, "trailing characters"},
      {R"({"version":1.0})", "{", "invalid type: floating point `1.0`, expected u32"},
      {R"({"version":-1})", R"({"version":3})", "invalid value: integer `-1`, expected u32"},
      {{}, R"({"version":3})", "state.json is from a newer Vardeko (schema 3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    fs::remove_all(dir);
    fs::create_directory(dir);
    JsonStore store(dir);
    if (c.state.data()) put(store.path(), c.state);
    if (c.backup) put(store.backup_path(), *c.backup);
    auto p = store.load();
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error(), kernel::AppError(ErrorCode::StorageFailed, std::string(c.detail)));
    EXPECT_TRUE(set_aside(dir).empty());  // only quarantine sets files aside now
  }
}

TEST_F(JsonStoreTest, FileThatCannotBeReadIsAFailureWithTheSystemsMessage) {
  JsonStore store(dir);
  fs::create_directory(store.path());
  auto outcome = JsonStore::read(store.path());
  auto* failed = std::get_if<read_outcome::Failed>(&outcome);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->error, kernel::AppError(ErrorCode::StorageFailed, "Is a directory"));
  EXPECT_TRUE(std::holds_alternative<read_outcome::Missing>(JsonStore::read(dir / "none.json")));
}

// Quarantine keeps both unreadable files for the user and lets the next start
// begin afresh, without a later save overwriting either.
TEST_F(JsonStoreTest, QuarantineSetsAsideUnreadableStateAndBackup) {
  JsonStore store(dir);
  put(store.path(), "broken state");
  put(store.backup_path(), "broken backup");
  ASSERT_FALSE(store.load());
  store.quarantine();

  auto aside = set_aside(dir);
  ASSERT_EQ(aside.size(), 2u);
  const std::string name = aside[0].filename().string();
  EXPECT_TRUE(name.starts_with("state.broken-") && name.ends_with(".json")) << name;
  EXPECT_EQ(aside[1].filename().string(), name + ".bak");
  EXPECT_EQ(get(aside[0]), "broken state");
  EXPECT_EQ(get(aside[1]), "broken backup");
  const auto seconds = std::stoull(name.substr(13));
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_LE(static_cast<long long>(seconds), now);
  EXPECT_GT(static_cast<long long>(seconds), now - 60);

  EXPECT_EQ(store.load(), Persisted::make_default());
  ASSERT_TRUE(store.save(kSample));
  ASSERT_TRUE(store.save(kSample));
  EXPECT_EQ(get(aside[1]), "broken backup");

  // A readable backup is no reason to quarantine it.
  put(store.path(), "{");
  put(store.backup_path(), kSmallText);
  store.quarantine();
  EXPECT_EQ(get(store.backup_path()), kSmallText);
}

// Files set aside within one second get names of their own instead of replacing
// each other.
TEST_F(JsonStoreTest, SetAsideFilesOfTheSameSecondAreAllKept) {
  JsonStore store(dir);
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // Names taken in this second and the next ones, whichever the store sees.
  const auto broken = [&](long long s, std::string_view suffix) {
    return dir / ("state.broken-" + std::to_string(s) + std::string(suffix));
  };
  for (auto s = now; s < now + 3; ++s) put(broken(s, ".json"), "earlier");
  put(broken(now, "-1.json.bak"), "earlier");

  put(store.path(), "first");  // unreadable beside a good backup: the load sets it aside
  put(store.backup_path(), kSmallText);
  EXPECT_EQ(store.load(), kSmall);
  put(store.path(), "second");  // unreadable, and the backup too: quarantined
  put(store.backup_path(), "second backup");
  store.quarantine();

  std::map<std::string, std::vector<std::string>> names;  // by contents
  for (const auto& path : set_aside(dir)) names[get(path)].push_back(path.filename().string());
  EXPECT_EQ(names["earlier"].size(), 4u);
  ASSERT_EQ(names["first"].size(), 1u);
  ASSERT_EQ(names["second"].size(), 1u);
  const std::regex suffixed(R"(state\.broken-\d+-\d+\.json)");
  EXPECT_TRUE(std::regex_match(names["first"][0], suffixed)) << names["first"][0];
  EXPECT_TRUE(std::regex_match(names["second"][0], suffixed)) << names["second"][0];
  EXPECT_NE(names["first"], names["second"]);
  EXPECT_EQ(names["second backup"], std::vector<std::string>{names["second"][0] + ".bak"});
}

TEST_F(JsonStoreTest, FailedSaveLeavesTheStateFileUntouched) {
  JsonStore store(dir);
  ASSERT_TRUE(store.save(kSample));
  fs::create_directory(store.temp_path());  // the temporary file cannot be opened
  auto saved = store.save(Persisted::make_default());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), kernel::AppError(ErrorCode::StorageFailed, "Is a directory"));
  EXPECT_EQ(get(store.path()), kSampleText);
  EXPECT_FALSE(fs::exists(store.backup_path()));

  // A folder that cannot be made.
  put(dir / "file", "");
  auto nested = JsonStore(dir / "file" / "sub").save(kSample);
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error().code, ErrorCode::StorageFailed);
  EXPECT_EQ(nested.error().detail, "Not a directory");
}

// A child saves a growing series of states as fast as it can and is killed at
// random moments. Every load afterwards must find a whole state, never an empty
// or partial one, and never one older than what an earlier load found.
TEST_F(JsonStoreTest, SaveKilledAtAnyMomentLeavesAWholeState) {
  auto state_number = [](std::uint32_t n) {
    Persisted p = app::testing::sample_state(12);
    p.settings.max_awake = n;
    return p;
  };
  JsonStore store(dir);
  ASSERT_TRUE(store.save(state_number(0)));

  std::mt19937 random(20240607);
  // One save with its two syncs takes a few milliseconds here.
  std::uniform_int_distribution<int> delay_us(0, 25000);
  std::uint32_t seen = 0;
  // At least 40 kills however slow a loaded machine is; beyond that, as many as 3 s allow.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int kills = 0;
  while (kills < 300 && (kills < 40 || std::chrono::steady_clock::now() < deadline)) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      JsonStore writer(dir);
      auto current = writer.load();
      if (!current) ::_exit(2);
      std::uint32_t n = current->settings.max_awake.value_or(0);
      for (;;) {
        if (!writer.save(state_number(++n))) ::_exit(3);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself: " << status;
    ++kills;

    auto loaded = store.load();
    ASSERT_TRUE(loaded) << loaded.error().text();
    const std::uint32_t n = loaded->settings.max_awake.value_or(0);
    ASSERT_EQ(*loaded, state_number(n));
    ASSERT_GE(n, seen);
    seen = n;
  }
  EXPECT_TRUE(set_aside(dir).empty());
  EXPECT_GT(seen, 0u) << kills << " kills";
}

}  // namespace
}  // namespace vardeko_core::infra
