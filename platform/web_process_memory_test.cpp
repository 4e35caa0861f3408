#include "platform/web_process_memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace vardeko_platform {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A web process's status as the kernel writes it (cut), with a large mapped
// font and library share (RssFile) that is not its own.
constexpr std::string_view kStatus =
    "Name:\tWebKitWebProces\n"
    "State:\tS (sleeping)\n"
    "VmRSS:\t  903124 kB\n"
    "RssAnon:\t  1000 kB\n"
    "RssFile:\t  900000 kB\n"
    "RssShmem:\t    24 kB\n"
    "VmData:\t 1200000 kB\n"
    "VmSwap:\t     100 kB\n"
    "Threads:\t25\n";

TEST(HeldMemory, CountsAnonymousSharedAndSwappedMemoryButNotMappedFiles) {
  const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
      {std::string(kStatus), (1000 + 24 + 100) * 1024},
      // A process that has ended shows no memory fields.
      {"Name:\tWebKitWebProces\nState:\tZ (zombie)\nThreads:\t1\n", std::nullopt},
      {"RssAnon:\t1 kB\nRssShmem:\t2 kB\n", std::nullopt},  // no swap line
      // Only a field at the start of its line counts, whatever a name says.
      {"Name:\tRssAnon: 99999999 kB\nRssAnon:\t1 kB\nRssShmem:\t0 kB\nVmSwap:\t0 kB\n", 1024},
      {"RssAnon:\t1 MB\nRssShmem:\t0 kB\nVmSwap:\t0 kB\n", std::nullopt},
      {"RssAnon:\t-1 kB\nRssShmem:\t0 kB\nVmSwap:\t0 kB\n", std::nullopt},
      {"RssAnon:\t99999999999999999999999 kB\nRssShmem:\t0 kB\nVmSwap:\t0 kB\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [status, bytes] : cases) EXPECT_EQ(held_memory_bytes(status), bytes) << status;
}

TEST(ProcessStat, ReadsTheParentAfterANameThatMayHoldParentheses) {
  const std::pair<std::string_view, std::optional<std::pair<int, std::string>>> cases[] = {
      {"4242 (WebKitWebProces) S 17 4242 17 0 -1 4194560 8123 0 0 0", {{17, "WebKitWebProces"}}},
      {"7 (a) S 9 (b) R 3 7 7 0", {{3, "a) S 9 (b"}}},
      {"7 (a b) Z 1 0", {{1, "a b"}}},
      {"7 (a", std::nullopt},
      {"7 (a) S", std::nullopt},
      {"7 (a) S x", std::nullopt},
      {"7 a) S 1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [stat, expected] : cases) {
    auto parsed = parse_process_stat(stat);
    ASSERT_EQ(parsed.has_value(), expected.has_value()) << stat;
    if (!parsed) continue;
    EXPECT_EQ(parsed->parent, expected->first) << stat;
    EXPECT_EQ(parsed->name, expected->second) << stat;
  }
}

std::uint64_t held_now() { return process_held_memory_bytes(::getpid()).value_or(0); }

std::uint64_t resident_now() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Reads every page of a mapping.
void touch(const void* at, std::size_t size) {
  const volatile char* bytes = static_cast<const volatile char*>(at);
  char sum = 0;
  for (std::size_t i = 0; i < size; i += 4096) sum = static_cast<char>(sum + bytes[i]);
  (void)sum;
}

// This process maps 64 MiB three ways: a file read (the way fonts and
// libraries are) raises its resident size but not the memory it holds;
// anonymous memory and shared memory raise both.
TEST(HeldMemory, AMappedFileDoesNotCountWhileAnonymousAndSharedMemoryDo) {
  constexpr std::size_t kSize = 64 * kMiB;
  char path[] = "/tmp/vardeko-mapped-XXXXXX";
  const int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  ::unlink(path);
  struct statfs fs {};
  ASSERT_EQ(::fstatfs(file, &fs), 0);
  if (fs.f_type == TMPFS_MAGIC) {
    ::close(file);
    GTEST_SKIP() << "/tmp is in memory: its files are shared memory";
  }
  ASSERT_EQ(::ftruncate(file, kSize), 0);  // sparse: read as zeros, nothing written

  std::uint64_t held = held_now(), resident = resident_now();
  void* mapped = ::mmap(nullptr, kSize, PROT_READ, MAP_SHARED, file, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  touch(mapped, kSize);
  EXPECT_GT(resident_now(), resident + kSize / 2) << "the file's pages were not read in";
  EXPECT_LT(held_now(), held + kSize / 4);
  ::munmap(mapped, kSize);
  ::close(file);

  held = held_now();
  void* anonymous =
      ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(anonymous, MAP_FAILED);
  std::memset(anonymous, 1, kSize);
  EXPECT_GT(held_now(), held + kSize / 2);
  ::munmap(anonymous, kSize);

  held = held_now();
  const int memory = ::memfd_create("vardeko-shared", MFD_CLOEXEC);
  ASSERT_GE(memory, 0);
  ASSERT_EQ(::ftruncate(memory, kSize), 0);
  void* shared = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
  ASSERT_NE(shared, MAP_FAILED);
  std::memset(shared, 1, kSize);
  EXPECT_GT(held_now(), held + kSize / 2);
  ::munmap(shared, kSize);
  ::close(memory);
}

// A child under the web process's name that maps the watch's marker (the C
// library), holds `extra` bytes more than at its start, and waits.
pid_t web_process_stand_in(std::size_t extra) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_NAME, "WebKitWebProcess");
    if (extra > 0) {
      void* block =
          ::mmap(nullptr, extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (block == MAP_FAILED) ::_exit(1);
      std::memset(block, 1, extra);
    }
    (void)!::write(ready[1], "r", 1);
    for (;;) ::pause();
  }
  char byte = 0;
  if (pid > 0) (void)!::read(ready[0], &byte, 1);
  ::close(ready[0]);
  ::close(ready[1]);
  return pid;
}

// Of two web processes, the watch ends the one past the limit, through its
// pidfd, and forgets it once it is gone.
TEST(WebProcessMemoryWatch, EndsOnlyTheProcessPastTheLimit) {
  struct Cleanup {
    pid_t small = -1, large = -1;
    ~Cleanup() {
      set_web_process_memory_limit_for_testing(0);
      for (pid_t pid : {small, large}) {
        if (pid <= 0) continue;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  } children;
  children.small = web_process_stand_in(0);
  ASSERT_GT(children.small, 0);
  // A child starts out holding what this process holds, shared with it.
  auto small_held = process_held_memory_bytes(children.small);
  ASSERT_TRUE(small_held);
  set_web_process_memory_limit_for_testing(static_cast<unsigned>(*small_held / kMiB) + 48);
  children.large = web_process_stand_in(96 * kMiB);
  ASSERT_GT(children.large, 0);

  WebProcessMemoryWatch watch("/libc.so.6");
  EXPECT_EQ(watch.check(), std::vector<int>{children.large});
  int status = 0;
  ASSERT_EQ(::waitpid(children.large, &status, 0), children.large);
  children.large = -1;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(::kill(children.small, 0), 0);
  EXPECT_TRUE(watch.check().empty());
}

}  // namespace
}  // namespace vardeko_platform
