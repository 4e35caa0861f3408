#include "app/host/logging/filter.h"

#include <gtest/gtest.h>

namespace vardeko_lib::logging {
namespace {

struct Case {
  const char* env;  // null: unset
  Level level;
  const char* target;
  bool passes;
};

TEST(Filter, DirectivesDecideByLongestMatchingPath) {
  const Case cases[] = {
      // Unset: INFO everywhere, DEBUG for the host, not for libraries.
      {nullptr, Level::Info, "GLib-GIO", true},
      {nullptr, Level::Debug, "vardeko_lib::actor", true},
      {nullptr, Level::Trace, "vardeko_lib::actor", false},
      {nullptr, Level::Debug, "WebKit", false},
      {nullptr, Level::Info, "ui", true},
      // "warn": only WARN and ERROR, the host included.
      {"warn", Level::Warn, "vardeko_lib", true},
      {"warn", Level::Info, "vardeko_lib::actor", false},
      {"warn", Level::Error, "ui", true},
      // Paths are prefixes; the longest one wins whatever its position.
      {"vardeko_lib::actor=trace,vardeko_lib=error", Level::Trace, "vardeko_lib::actor", true},
      {"vardeko_lib::actor=trace,vardeko_lib=error", Level::Warn, "vardeko_lib::ipc", false},
      {"vardeko_lib=warn,vardeko_lib::persister=off", Level::Error, "vardeko_lib::persister", false},
      // A record that no directive matches does not pass.
      {"vardeko_lib=trace", Level::Error, "ui", false},
      // Letter case of levels and spaces around directives do not matter.
      {" DEBUG , ui=Error ", Level::Debug, "GLib", true},
      {" DEBUG , ui=Error ", Level::Warn, "ui", false},
      // Anything that does not read gives the whole default filter.
      {"", Level::Debug, "vardeko_lib", true},
      {"verbose", Level::Debug, "vardeko_lib", true},
      {"warn,vardeko_lib=loud", Level::Info, "GLib", true},
      {"warn,=debug", Level::Info, "GLib", true},
      {"warn,vardeko lib=debug", Level::Info, "GLib", true},
      {"trace,\xff=info", Level::Trace, "GLib", false},
  };
  for (const Case& c : cases) {
    Filter filter = Filter::from_env(c.env);
    EXPECT_EQ(filter.enabled(c.level, c.target), c.passes)
        << (c.env ? c.env : "(unset)") << " " << level_name(c.level) << " " << c.target;
  }
}

TEST(Filter, MostVerboseLevelAcrossDirectives) {
  EXPECT_EQ(Filter::default_filter().most_verbose(), Level::Debug);
  EXPECT_EQ(Filter::parse("warn,x=trace")->most_verbose(), Level::Trace);
  EXPECT_EQ(Filter::parse("off")->most_verbose(), std::nullopt);
}

}  // namespace
}  // namespace vardeko_lib::logging
