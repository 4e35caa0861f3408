/*
 * Checks the pure helpers: os_major_from against a table of texts, the user agent with a parsed
 * and a fallback major, and utc_offset_minutes under POSIX TZ texts. ZoneGuard restores TZ
 * afterwards.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace vardeko_platform {
namespace {

TEST(OsMajor, ReadsTheNumberBeforeTheFirstDot) {
  // "\xff" "15" is split because a hex escape would otherwise also take in the digits 1 and 5.
  const std::pair<std::optional<std::string_view>, std::optional<std::uint32_t>> cases[] = {
      {"15.5\n", 15},
      {"26", 26},
      {std::nullopt, std::nullopt},  // unreadable
      {" +14.1.2 ", 14},
      {"\u00a015.0\u2003", 15},  // Unicode white space around it
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"++15", std::nullopt},
      {"+", std::nullopt},
      {"-1", std::nullopt},
      {".5", std::nullopt},
      {"", std::nullopt},
      {"1 5", std::nullopt},
      {"15a.1", std::nullopt},
      {"\xff" "15", std::nullopt},
  };
  // A failure names the text, or "<unreadable>" for none.
  for (const auto& [text, major] : cases)
    EXPECT_EQ(os_major_from(text), major) << text.value_or("<unreadable>");
}

TEST(UserAgent, CarriesTheMajorVersionOr26) {
  EXPECT_EQ(user_agent_for(os_major_from("15.5\n")),
            "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
            "Version/15.0 Safari/605.1.15");
  // A missing version and an explicit 26 give the same agent.
  EXPECT_EQ(user_agent_for(os_major_from(std::nullopt)), user_agent_for(26));
}

TEST(UserAgent, UsesTheFallbackMajorVersion) {
  EXPECT_EQ(user_agent(),
            "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
            "Version/26.0 Safari/605.1.15");
}

// Sets TZ for one test and puts the old value back.
class ZoneGuard {
 public:
  ZoneGuard() {
    // An absent TZ stays nullopt, so the destructor unsets TZ rather than setting it empty.
    if (const char* tz = std::getenv("TZ")) old_ = tz;
  }
  ~ZoneGuard() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // Without tzset, later tests would keep the last zone set here.
    tzset();
  }
  void set(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(UtcOffset, IsMinutesEastOfUtcTruncatedTowardZero) {
  // "IST-5:30" is 5.5 h east, giving 330; "XXX0:30:30" is 1830 s west, giving -1830 / 60 = -30.
  ZoneGuard guard;
  // POSIX zone texts need no time-zone database; their sign is west-positive.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"UTC0", 0},
      {"ICT-7", 420},
      {"EST5", -300},
      {"IST-5:30", 330},
      {"XXX0:30:30", -30},  // -30.5 minutes: toward zero, not down to -31
      {"YYY-0:30:30", 30},
  };
  for (const auto& [zone, minutes] : cases) {
    // Each case replaces TZ; only the guard's destructor restores the original.
    guard.set(zone);
    EXPECT_EQ(utc_offset_minutes(), minutes) << zone;
  }
}

}  // namespace
}  // namespace vardeko_platform
