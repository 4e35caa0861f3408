/*
 * Routes this layer's log lines to a sink the host installs or, when none is set, to GLib's log.
 * The sink lives in a shared_ptr behind a mutex. log copies that pointer under the lock and calls
 * the sink outside it, so a sink replaced meanwhile stays alive until its call ends, and a slow
 * sink never holds up set_log_sink.
 */
#include "platform/log.h"

#include <glib.h>

#include <memory>
#include <mutex>

namespace vardeko_platform {
namespace {

std::mutex& sink_mutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<const LogSink>& sink_slot() {
  static std::shared_ptr<const LogSink> sink;
  return sink;
}

// Fields are appended as " key=value": message "start" with the field ("id", "7") gives "start
// id=7".
void glib_log(LogLevel level, std::string_view message, const std::vector<LogField>& fields) {
  std::string line(message);
  for (const auto& [key, value] : fields) {
    line += ' ';
    line += key;
    line += '=';
    line += value;
  }
  GLogLevelFlags flags = G_LOG_LEVEL_DEBUG;
  switch (level) {
    // G_LOG_LEVEL_ERROR would abort the process; an error here is only reported.
    case LogLevel::Error: flags = G_LOG_LEVEL_CRITICAL; break;
    case LogLevel::Warn: flags = G_LOG_LEVEL_WARNING; break;
    case LogLevel::Info: flags = G_LOG_LEVEL_INFO; break;
    case LogLevel::Debug: flags = G_LOG_LEVEL_DEBUG; break;
  }
  g_log("vardeko_platform", flags, "%s", line.c_str());
}

}  // namespace

void set_log_sink(LogSink sink) {
  auto next = sink ? std::make_shared<const LogSink>(std::move(sink)) : nullptr;
  std::lock_guard lock(sink_mutex());
  sink_slot() = std::move(next);
}

void log(LogLevel level, std::string_view message, std::initializer_list<LogField> fields) {
  std::shared_ptr<const LogSink> sink;
  {
    std::lock_guard lock(sink_mutex());
    sink = sink_slot();
  }
  std::vector<LogField> list(fields);
  if (sink) {
    (*sink)(level, message, list);
  } else {
    glib_log(level, message, list);
  }
}

}  // namespace vardeko_platform
