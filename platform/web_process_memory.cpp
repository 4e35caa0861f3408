#include "platform/web_process_memory.h"

#include <atomic>

namespace vardeko_platform {
namespace {

// Ended when the footprint passes the limit itself.
constexpr double kKillThreshold = 1.0;
// Caches are let go from 1 GiB on, and harder from 1.5 GiB: where WebKit
// starts on its own (a third and a half of 3 GiB), so a large web client is
// not pressed more than it would be without a limit.
constexpr double kConservativeThreshold = 0.5;
constexpr double kStrictThreshold = 0.75;

std::atomic<unsigned> g_limit_mib{kWebProcessMemoryLimitMiB};

}  // namespace

WebKitMemoryPressureSettings* web_process_memory_settings() {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, g_limit_mib.load());
  // The strict one first: each must stay above the conservative one.
  webkit_memory_pressure_settings_set_strict_threshold(settings, kStrictThreshold);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, kConservativeThreshold);
  webkit_memory_pressure_settings_set_kill_threshold(settings, kKillThreshold);
  return settings;
}

void set_web_process_memory_limit_for_testing(unsigned mib) {
  g_limit_mib.store(mib == 0 ? kWebProcessMemoryLimitMiB : mib);
}

}  // namespace vardeko_platform
