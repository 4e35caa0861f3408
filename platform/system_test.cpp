#include "platform/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace vardeko_platform {
namespace {

TEST(UserAgent, UsesTheFallbackMajorVersion) {
  EXPECT_EQ(user_agent(),
            "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
            "Version/26.0 Safari/605.1.15");
}

// Sets TZ for one test and puts the old value back.
class ZoneGuard {
 public:
  ZoneGuard() {
    if (const char* tz = std::getenv("TZ")) old_ = tz;
  }
  ~ZoneGuard() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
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
    guard.set(zone);
    EXPECT_EQ(utc_offset_minutes(), minutes) << zone;
  }
}

}  // namespace
}  // namespace vardeko_platform
