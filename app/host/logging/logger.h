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
#include <optional>
#include <string>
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

  // A record's lines made ahead of time, for a thread that must later write
  // it without waiting for anything (see write_without_waiting).
  struct Prepared {
    std::string console;  // as the console shows it
    std::string plain;    // as the file keeps it
  };
  // The record's lines stamped with `time`; none when the filter stops it.
  std::optional<Prepared> prepare(desktop::TimePoint time, Level level, std::string_view target,
                                  std::string_view message, Fields fields) const;
  // Writes a prepared record where log() would, but gives up on any part that
  // would have to wait, so that a thread ending the process does not stop
  // behind the others: standard error gets one write that never blocks (the
  // line is lost when the pipe or terminal is full), the daily file only when
  // no other thread is writing to it. Neither allocates nor takes a lock
  // another thread may hold; a console given in Options is called as it is.
  // A reader gone away may raise SIGPIPE on the calling thread.
  void write_without_waiting(const Prepared& record) {
    write_without_waiting(record.console, record.plain);
  }
  // The same for lines made elsewhere, such as the fatal-signal handler's in
  // a buffer of its own: `console` for the console, `plain` for the file.
  // Async-signal-safe while the console is standard error (the default, as
  // init sets it up): only fstat, send, open, write, close and a lock-free
  // flag.
  void write_without_waiting(std::string_view console, std::string_view plain);

  const DailyFile* file() const { return options_.file.get(); }
  const desktop::Clock& clock() const { return *options_.clock; }

 private:
  Options options_;
  bool console_is_stderr_ = false;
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
