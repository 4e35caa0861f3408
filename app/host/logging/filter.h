#pragma once
// Which records pass: comma-separated directives, each a level for every
// target ("info") or a module path, "=" and a level for the targets that
// begin with that path ("vardeko_lib=debug").
//
// The directive with the longest matching path decides; a record that no
// directive matches does not pass. "off" as a level lets nothing through.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/host/logging/level.h"

namespace vardeko_lib::logging {

inline constexpr std::string_view kDefaultFilter = "info,vardeko_lib=debug";

class Filter {
 public:
  // None when any directive does not read, or when there is none at all.
  static std::optional<Filter> parse(std::string_view text);
  // The filter for an environment value: the value's own when it is set, is
  // valid UTF-8 and reads in full; the default filter otherwise.
  static Filter from_env(const char* value);
  static Filter default_filter();

  bool enabled(Level level, std::string_view target) const;
  // The most verbose level that passes for some target; none when nothing does.
  std::optional<Level> most_verbose() const;

 private:
  struct Directive {
    std::string path;  // empty: every target
    std::optional<Level> level;  // none: off
  };
  std::vector<Directive> directives_;
};

}  // namespace vardeko_lib::logging
