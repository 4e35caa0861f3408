#include "platform/web_process_memory.h"

#include <atomic>

namespace vardeko_platform {
namespace {

// Ended when the footprint passes the limit itself.
constexpr double kKillThreshold = 1.0;
// Seconds between two measurements (WebKit's own default is 30).
constexpr double kPollInterval = 5.0;

std::atomic<unsigned> g_limit_mib{kWebProcessMemoryLimitMiB};

}  // namespace

WebKitMemoryPressureSettings* web_process_memory_settings() {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, g_limit_mib.load());
  webkit_memory_pressure_settings_set_kill_threshold(settings, kKillThreshold);
  webkit_memory_pressure_settings_set_poll_interval(settings, kPollInterval);
  return settings;
}

void set_web_process_memory_limit_for_testing(unsigned mib) {
  g_limit_mib.store(mib == 0 ? kWebProcessMemoryLimitMiB : mib);
}

}  // namespace vardeko_platform
