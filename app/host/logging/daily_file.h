#pragma once
// The daily log file: one file per UTC day named "vardeko.YYYY-MM-DD.log" in
// the log folder, at most kKeptFiles of them.
//
// Before each write the date of the record is compared with the date of the
// open file; a new date starts the new day's file and deletes the oldest files
// of this naming so that at most kKeptFiles remain, the new one included. The
// same pruning runs when the first file is opened, so a program started once a
// day keeps the folder bounded too.
#include <atomic>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/host/desktop/clock.h"

namespace vardeko_lib::logging {

inline constexpr std::size_t kKeptFiles = 7;

// "vardeko." + the UTC date of `time` as YYYY-MM-DD + ".log".
std::string daily_file_name(desktop::TimePoint time);

class DailyFile {
 public:
  // Opens (or creates) the file of the day of `now` for appending; the error
  // text when the folder or the file cannot be opened.
  static std::expected<std::unique_ptr<DailyFile>, std::string> open(std::filesystem::path folder,
                                                                     desktop::TimePoint now);
  ~DailyFile();
  DailyFile(const DailyFile&) = delete;
  DailyFile& operator=(const DailyFile&) = delete;

  // Writes one whole line; a failed write loses the line.
  void write(desktop::TimePoint time, std::string_view line);
  // One attempt at the line that never waits for another thread writing to
  // the file (or stuck while it writes): false, and the line is lost, when one
  // is. The line goes to the open file whatever its date. Async-signal-safe,
  // for the fatal-signal handler: it takes no mutex (whose try_lock and
  // unlock are not), only a lock-free flag, which it finds taken too when
  // the signal interrupted a write of its own thread, so no half line is
  // ever cut into.
  bool try_write(std::string_view line);

 private:
  DailyFile(std::filesystem::path folder, std::string name, int fd);
  void prune() const;

  std::filesystem::path folder_;
  std::mutex mutex_;  // one write() at a time: the day's name, rolling, pruning
  std::string name_;  // the open file's name; its date decides rolling
  // Held by whoever writes to fd_ or replaces it: write() under mutex_, which
  // waits for it only as long as a try_write's single write takes, and
  // try_write, which never waits for it.
  std::atomic_flag busy_;
  int fd_;
};

}  // namespace vardeko_lib::logging
