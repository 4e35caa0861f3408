// Saving and loading the state file with 100 and 1,000 accounts, and reading
// the front end's commands.
//
// The store benchmarks run in a folder on a memory file system when there is
// one, so that they measure the program's own work and not the disk's sync;
// the _Disk variant runs in the temporary folder, syncs included.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/app/persisted_test_support.h"
#include "core/app/ui_command.h"
#include "core/infra/json_store.h"

namespace {

using namespace vardeko_core;
namespace fs = std::filesystem;

class Folder {
 public:
  explicit Folder(const fs::path& under) {
    std::string pattern = (under / "vardeko-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

fs::path memory_folder() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

void save_and_load(benchmark::State& state, const fs::path& under) {
  const app::Persisted record = app::testing::sample_state(static_cast<std::size_t>(state.range(0)));
  Folder folder(under);
  infra::JsonStore store(folder.path());
  if (folder.path().empty() || !store.save(record)) {
    state.SkipWithError("cannot save");
    return;
  }
  for (auto _ : state) {
    auto saved = store.save(record);
    auto loaded = store.load();
    if (!saved || !loaded) {
      state.SkipWithError("save or load failed");
      return;
    }
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(store.path()));
}

void BM_SaveLoad(benchmark::State& state) { save_and_load(state, memory_folder()); }
void BM_SaveLoad_Disk(benchmark::State& state) { save_and_load(state, fs::temp_directory_path()); }

// The record alone, without files: writing the text, parsing it and reading it.
void BM_WriteRead(benchmark::State& state) {
  const app::Persisted record = app::testing::sample_state(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto back = app::read_persisted(
        kernel::parse(app::write_persisted(record), 128, kernel::DuplicateKeys::LastWins).value());
    benchmark::DoNotOptimize(back);
  }
}

// Parsing and reading one dispatch argument, then converting it.
void BM_UiCommand(benchmark::State& state, std::string text) {
  for (auto _ : state) {
    auto command = app::UiCommand::from_command(kernel::parse(text).value());
    auto converted = std::move(command.value()).into_command(kernel::AccountId("new"), {});
    benchmark::DoNotOptimize(converted);
  }
}

BENCHMARK(BM_SaveLoad)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveLoad_Disk)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteRead)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UiCommand, activate, R"({"type":"activate","id":"0123456789abcdef0123456789abcdef"})");
BENCHMARK_CAPTURE(BM_UiCommand, setViewport,
                  R"({"type":"setViewport","rect":{"x":72,"y":0,"width":1208.5,"height":760}})");
BENCHMARK_CAPTURE(BM_UiCommand, updateAccount,
                  R"({"type":"updateAccount","id":"0123456789abcdef0123456789abcdef","patch":)"
                  R"({"name":"Zalo công việc","group":"Công việc","hibernate":{"kind":"afterIdle",)"
                  R"("minutes":30},"openExternal":true,"zoom":110,"media":"allow","customCss":"",)"
                  R"("customJs":""}})");

}  // namespace

BENCHMARK_MAIN();
