#pragma once
// Where this layer's few log lines go. The host owns the real logger and
// installs a sink at start-up; until then, lines go to GLib's log under the
// domain "vardeko_platform".
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vardeko_platform {

enum class LogLevel { Error, Warn, Info, Debug };

using LogField = std::pair<std::string, std::string>;
using LogSink =
    std::function<void(LogLevel level, std::string_view message, const std::vector<LogField>& fields)>;

// Replaces the sink; an empty function restores GLib's log. Safe from any thread.
void set_log_sink(LogSink sink);

// Sends one line to the sink. Safe from any thread.
void log(LogLevel level, std::string_view message, std::initializer_list<LogField> fields = {});

}  // namespace vardeko_platform
