#include "app/host/logging/init.h"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string_view>

#include <fmt/format.h>
#include <glib.h>

namespace vardeko_lib::logging {

namespace {

std::atomic<bool> g_panic_logged{false};
std::atomic<bool> g_glib_bridge{false};
std::optional<Level> g_glib_most_verbose;

std::string thread_name() {
  std::array<char, 32> name{};
  if (pthread_getname_np(pthread_self(), name.data(), name.size()) != 0 || name[0] == '\0')
    return "unnamed";
  return name.data();
}

// ---- GLib ------------------------------------------------------------------

Level glib_level(GLogLevelFlags flags) {
  if (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) return Level::Error;
  if (flags & G_LOG_LEVEL_WARNING) return Level::Warn;
  if (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) return Level::Info;
  return Level::Debug;
}

GLogWriterOutput glib_writer(GLogLevelFlags flags, const GLogField* fields, gsize count,
                             gpointer) {
  Level level = glib_level(flags);
  if (!g_glib_most_verbose || level > *g_glib_most_verbose) return G_LOG_WRITER_HANDLED;
  std::string_view domain = "glib";
  std::string_view message;
  for (gsize i = 0; i < count; ++i) {
    std::string_view key = fields[i].key;
    if (fields[i].length >= 0) continue;  // binary values are not text
    if (key == "GLIB_DOMAIN" && fields[i].value) domain = static_cast<const char*>(fields[i].value);
    if (key == "MESSAGE" && fields[i].value) message = static_cast<const char*>(fields[i].value);
  }
  log(level, domain, message);
  return G_LOG_WRITER_HANDLED;
}

// ---- Fatal errors ------------------------------------------------------------

[[noreturn]] void on_terminate() {
  std::string message = "terminate called without an active exception";
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      message = fmt::format("uncaught exception: {}", e.what());
    } catch (...) {
      message = "uncaught exception of an unknown type";
    }
  }
  fatal_error_hook(fmt::format("{} in thread '{}'", message, thread_name()));
  std::abort();
}

constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
std::array<struct sigaction, kFatalSignals.size()> g_previous{};

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

// A fixed buffer writer: a signal handler may not allocate or take locks.
struct SignalLine {
  std::array<char, 256> buf{};
  std::size_t len = 0;
  void put(const char* s) {
    while (*s && len < buf.size()) buf[len++] = *s++;
  }
  void num(long value, int width) {
    std::array<char, 20> digits{};
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0 && n < 20);
    for (int i = n; i < width && len < buf.size(); ++i) buf[len++] = '0';
    while (n > 0 && len < buf.size()) buf[len++] = digits[--n];
  }
};

void signal_timestamp(SignalLine& line) {
  struct timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  long days = ts.tv_sec / 86400, secs = ts.tv_sec % 86400;
  // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
  long z = days + 719468, era = z / 146097, doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  long d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
  long y = yoe + era * 400 + (m <= 2);
  line.num(y, 4), line.put("-"), line.num(m, 2), line.put("-"), line.num(d, 2), line.put("T");
  line.num(secs / 3600, 2), line.put(":"), line.num(secs / 60 % 60, 2), line.put(":");
  line.num(secs % 60, 2), line.put("."), line.num(ts.tv_nsec / 1000, 6), line.put("Z");
}

// The line goes out the way the exit watchdog's does, without waiting: a
// crash with standard error full (a reader that does not read) or the log
// file held by a thread stuck in its write still ends, the line lost there.
// The logger is init's, whose console is standard error, so writing stays
// async-signal-safe.
void on_fatal_signal(int sig) {
  const int saved_errno = errno;
  if (!g_panic_logged.exchange(true)) {
    Logger* logger = current();
    if (logger != nullptr && logger->enabled(Level::Error, kTarget)) {
      std::array<char, 17> name{};
      prctl(PR_GET_NAME, name.data(), 0, 0, 0);
      SignalLine line;
      signal_timestamp(line);
      line.put(" ERROR vardeko_lib::logging: panic panic=fatal signal ");
      line.put(signal_name(sig));
      line.put(" in thread '");
      line.put(name[0] ? name.data() : "unnamed");
      line.put("'\n");
      // A standard error whose reader is gone would end the process with
      // SIGPIPE, not with this signal: ignored meanwhile, the write fails.
      struct sigaction ignore{}, previous_pipe{};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      sigaction(SIGPIPE, &ignore, &previous_pipe);
      const std::string_view text(line.buf.data(), line.len);
      logger->write_without_waiting(text, text);
      sigaction(SIGPIPE, &previous_pipe, nullptr);
    }
  }
  // Hand the signal on to whoever had it before (the default: end the process).
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
    if (kFatalSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  raise(sig);
  errno = saved_errno;  // for the interrupted code, should a handler before ours return
}

void install_fatal_hooks() {
  std::set_terminate(on_terminate);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    struct sigaction action{};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(kFatalSignals[i], &action, &g_previous[i]);
  }
}

}  // namespace

Environment Environment::from_process() {
  return Environment{std::getenv("VARDEKO_LOG"), std::getenv("NO_COLOR")};
}

Built build(const std::filesystem::path& folder, const Environment& env,
            const desktop::Clock& clock, std::function<void(std::string_view)> console) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);  // a failure shows when the file opens
  Built built;
  Logger::Options options;
  auto file = DailyFile::open(folder, clock.now());
  if (file)
    options.file = std::move(*file);
  else
    built.file_error = file.error();
  options.filter = Filter::from_env(env.filter);
  options.colour = env.no_color == nullptr || env.no_color[0] == '\0';
  options.clock = &clock;
  options.console = std::move(console);
  built.logger = std::make_unique<Logger>(std::move(options));
  return built;
}

void init(const std::filesystem::path& folder) {
  Built built = build(folder, Environment::from_process(), desktop::system_clock());
  if (install(std::move(built.logger))) install_glib_bridge();
  if (built.file_error)
    log(Level::Warn, kTarget, "file logging unavailable", {{"error", *built.file_error}});
  install_fatal_hooks();
}

void fatal_error_hook(std::string_view description) {
  g_panic_logged.store(true);
  log(Level::Error, kTarget, "panic", {{"panic", std::string(description)}});
}

bool install_glib_bridge() {
  if (g_glib_bridge.exchange(true)) return false;
  Logger* logger = current();
  g_glib_most_verbose = logger ? logger->filter().most_verbose() : std::nullopt;
  g_log_set_writer_func(glib_writer, nullptr, nullptr);
  return true;
}

}  // namespace vardeko_lib::logging
