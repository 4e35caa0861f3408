/*
 * Tests the daily log file mostly through `build`'s logger rather than `DailyFile` directly. Each
 * test gets a fresh temporary folder and seeds it with files via `touch`. A manual clock pins or
 * steps the time, and the test then checks which names remain in the folder and what each file
 * holds. Beyond rolling and pruning, the tests cover colour (the console gets it, the file never
 * does) and a folder that cannot be created, where only the console is left.
 */
#include "app/host/logging/daily_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "app/host/fakes/manual_clock.h"
#include "app/host/logging/init.h"

namespace vardeko_lib::logging {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

class DailyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vardeko-logs-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable array rather than a
    // string literal.
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::set<std::string> names() const {
    std::set<std::string> out;
    // Lists every entry, including names that are not daily files, so the tests can check that
    // pruning leaves those alone.
    for (const auto& entry : fs::directory_iterator(dir_)) out.insert(entry.path().filename());
    return out;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void touch(const std::string& name) const { std::ofstream(dir_ / name) << "old\n"; }

  fs::path dir_;
};

desktop::TimePoint at(sys_days day, nanoseconds in_day = {}) {
  // Builds the time as the day plus an offset within it, cast to the clock's own duration.
  return desktop::TimePoint{duration_cast<desktop::TimePoint::duration>(day.time_since_epoch() + in_day)};
}

TEST_F(DailyFileTest, NamedByTheUtcDate) {
  // 23:59 still names that same day, since the name comes from flooring the time to whole UTC
  // days.
  EXPECT_EQ(daily_file_name(at(2026y / 12 / 10, hours(23) + minutes(59))), "vardeko.2026-12-10.log");
  EXPECT_EQ(daily_file_name(at(2027y / 1 / 1)), "vardeko.2027-01-01.log");
}

TEST_F(DailyFileTest, RollsAtUtcMidnightAndKeepsSeven) {
  // Eight days of files, plus files of other names that must stay.
  for (int d = 1; d <= 8; ++d) touch(daily_file_name(at(sys_days(2026y / 12 / d))));
  touch("vardeko.log");
  touch("other.2026-12-01.log");

  // Eight seeded files plus the day of 9 make nine daily names. Opening prunes the two oldest, 01
  // and 02, leaving 03 through 09.
  fakes::ManualClock clock(at(2026y / 12 / 9, hours(23) + minutes(59) + seconds(59)));
  Built built = build(dir_, Environment{"info", "1"}, clock, [](std::string_view) {});
  ASSERT_FALSE(built.file_error);
  // Opening today's file already brings the folder down to seven.
  EXPECT_FALSE(names().contains("vardeko.2026-12-01.log"));
  EXPECT_FALSE(names().contains("vardeko.2026-12-02.log"));
  EXPECT_TRUE(names().contains("vardeko.2026-12-03.log"));

  built.logger->log(Level::Info, "t", "before midnight", {});
  // 23:59:59 plus 2 s is 00:00:01 on the 10th. The write rolls to the 10th's file, and pruning
  // removes 03, leaving 04 through 10.
  clock.advance(seconds(2));
  built.logger->log(Level::Info, "t", "after midnight", {});

  EXPECT_NE(read("vardeko.2026-12-09.log").find("before midnight"), std::string::npos);
  EXPECT_EQ(read("vardeko.2026-12-09.log").find("after midnight"), std::string::npos);
  EXPECT_NE(read("vardeko.2026-12-10.log").find("T00:00:01.000000Z  INFO t: after midnight"),
            std::string::npos);
  // These two names fail the vardeko.YYYY-MM-DD.log pattern, so pruning never counts or removes
  // them.
  std::set<std::string> expected = {"vardeko.log", "other.2026-12-01.log"};
  for (int d = 4; d <= 10; ++d) expected.insert(daily_file_name(at(sys_days(2026y / 12 / d))));
  EXPECT_EQ(names(), expected);
}

TEST_F(DailyFileTest, FileNeverColoured) {
  fakes::ManualClock clock(at(2026y / 3 / 1));
  std::string console;
  Built built = build(dir_, Environment{nullptr, nullptr}, clock,
                      [&](std::string_view line) { console += line; });
  built.logger->log(Level::Warn, "vardeko_lib", "m", {});
  // The console line carries an escape sequence, so colour is on, yet the file line below has
  // none.
  EXPECT_NE(console.find('\x1b'), std::string::npos);
  EXPECT_EQ(read("vardeko.2026-03-01.log"), "2026-03-01T00:00:00.000000Z  WARN vardeko_lib: m\n");
}

TEST_F(DailyFileTest, NoColourOnlyWhenSetNonEmpty) {
  fakes::ManualClock clock(at(2026y / 3 / 1));
  // NO_COLOR set to "" counts as unset, because colour is on when the value is null or empty. "1"
  // turns it off.
  for (auto [no_color, coloured] : {std::pair{"1", false}, {"", true}}) {
    std::string console;
    Built built = build(dir_, Environment{nullptr, no_color}, clock,
                        [&](std::string_view line) { console += line; });
    built.logger->log(Level::Info, "vardeko_lib", "m", {});
    EXPECT_EQ(console.find('\x1b') != std::string::npos, coloured) << "NO_COLOR=" << no_color;
  }
}

TEST_F(DailyFileTest, UnwritableFolderLeavesConsoleOnly) {
  fs::path blocked = dir_ / "blocked";
  // A regular file sits where the folder's parent should be, so creating the folder fails and
  // opening the daily file reports the error.
  std::ofstream(blocked) << "a file where the folder should be";
  fakes::ManualClock clock(at(2026y / 3 / 1));
  std::string console;
  Built built = build(blocked / "logs", Environment{}, clock,
                      [&](std::string_view line) { console += line; });
  ASSERT_TRUE(built.file_error);
  EXPECT_EQ(built.logger->file(), nullptr);
  built.logger->log(Level::Info, "vardeko_lib", "still logging", {});
  EXPECT_NE(console.find("still logging"), std::string::npos);
}

}  // namespace
}  // namespace vardeko_lib::logging
