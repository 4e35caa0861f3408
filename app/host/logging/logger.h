#pragma once
// The process-wide logger: one filter, the console and the daily file.
//
// This is our own small logger on fmt rather than spdlog: the rules we need
// are that the daily file is named by the UTC date alone and pruned by that
// name to the newest seven, and that a filter directive names a module path
// whose prefix selects targets. spdlog's daily sink names and prunes its
// files its own way and its levels are set per exact logger name, so bending
// it would take more code than these few hundred lines.
//
// Records are formatted and written on the thread that logs them, at once;
// there is no background writer.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "app/host/desktop/clock.h"
#include "app/host/logging/daily_file.h"
#include "app/host/logging/filter.h"
#include "app/host/logging/record.h"

namespace vardeko_lib::logging {

class Logger {
 public:
  struct Options {
    Filter filter = Filter::default_filter();
    const desktop::Clock* clock = &desktop::system_clock();
    // Receives each console line; standard error when empty.
    std::function<void(std::string_view)> console;
    bool colour = false;
    std::unique_ptr<DailyFile> file;  // none: console only
  };

  explicit Logger(Options options);

  bool enabled(Level level, std::string_view target) const {
    return options_.filter.enabled(level, target);
  }
  const Filter& filter() const { return options_.filter; }

  // Writes the record when the filter lets it through.
  void log(Level level, std::string_view target, std::string_view message, Fields fields);

  const DailyFile* file() const { return options_.file.get(); }
  const desktop::Clock& clock() const { return *options_.clock; }

 private:
  Options options_;
};

// Installs the process-wide logger. False, and nothing changes, when one is
// already installed. The logger lives until the process ends.
bool install(std::unique_ptr<Logger> logger);

// The process-wide logger, or none before install.
Logger* current();

// Replaces the process-wide logger for a test and gives back the previous one.
Logger* replace_for_testing(Logger* logger);

// Logs through the process-wide logger; nothing when none is installed or the
// filter stops the record.
void log(Level level, std::string_view target, std::string_view message,
         std::initializer_list<Field> fields = {});

// Whether a record of this level and target would pass, for call sites that
// must not build their fields otherwise.
bool enabled(Level level, std::string_view target);

}  // namespace vardeko_lib::logging
