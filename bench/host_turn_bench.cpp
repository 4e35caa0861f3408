// One whole turn through the actor with 100 accounts: the command goes into
// the inbox, the task takes it, the core handles it under its lock, the saved
// state is handed to the persister, and the view messages are written as JSON
// for the front end.
#include <benchmark/benchmark.h>

#include <future>
#include <memory>
#include <string>

#include "app/host/actor/actor.h"
#include "app/host/desktop/thread_runtime.h"
#include "app/host/fakes/fake_desktop.h"
#include "app/host/fakes/manual_runtime.h"
#include "app/host/fakes/memory_store.h"
#include "bench/accounts_fixture.h"

namespace {

using namespace vardeko_core;
using namespace vardeko_lib;

// Keeps only the size of what was emitted, so the benchmark measures the turn.
class CountingWindows final : public desktop::Windows {
 public:
  std::expected<void, std::string> emit(std::string_view, std::string_view,
                                        std::string payload) override {
    bytes += payload.size();
    return {};
  }
  void reveal() override {}
  void focus_shell() override {}
  void set_badge(std::uint32_t) override {}
  std::size_t bytes = 0;
};

// Main-thread work is dropped: the turn only posts it.
class DroppingMain final : public desktop::MainThread {
 public:
  std::expected<void, std::string> post(std::function<void()>) override { return {}; }
};

struct World {
  explicit World(desktop::Runtime& runtime, int n) {
    app = desktop.app(main, runtime);
    app.windows = &windows;
    actor.emplace(actor::Actor::start(
        app,
        app::Core(vardeko_bench::zalo_accounts(n),
                  std::make_shared<const recipes::Catalog>(recipes::Catalog::builtin())),
        std::make_shared<fakes::MemoryStore>()));
  }
  ~World() { actor->stop(); }

  DroppingMain main;
  CountingWindows windows;
  fakes::FakeDesktop desktop;
  desktop::App app;
  std::optional<actor::Actor> actor;
};

app::Command title(int i) {
  return unread::Cmd{unread::cmd::TitleChanged{kernel::AccountId("account-1"),
                                               "(" + std::to_string(i % 50 + 1) + ") Zalo"}};
}

app::Command rename(int i) {
  return accounts::Cmd{
      accounts::cmd::Rename{kernel::AccountId("account-1"), "Zalo " + std::to_string(i % 2)}};
}

// The turn on the calling thread: the manual run time runs the inbox's task
// at once, so this is the work of a turn without any thread hop.
template <app::Command (*Make)(int)>
void BM_Turn(benchmark::State& state) {
  fakes::ManualRuntime runtime;
  World world(runtime, static_cast<int>(state.range(0)));
  world.actor->inbox().send(app::command::Boot{});
  runtime.run_until_idle();
  int i = 0;
  for (auto _ : state) {
    world.actor->inbox().send(Make(++i));
    runtime.run_until_idle();
  }
  state.counters["emitted_bytes_per_turn"] =
      benchmark::Counter(static_cast<double>(world.windows.bytes), benchmark::Counter::kAvgIterations);
}

// The core's own share of the same turn, for comparison: handle alone.
void BM_CoreOnly(benchmark::State& state) {
  auto core = vardeko_bench::booted_core(
      vardeko_bench::zalo_accounts(static_cast<int>(state.range(0))), 1'700'000'000'000);
  int i = 0;
  for (auto _ : state) {
    ++i;
    auto out = core->handle(rename(i), 1'700'000'000'000 + i);
    benchmark::DoNotOptimize(out);
  }
}

// A request answered across threads: the caller posts, a worker of the real
// run time runs the turn and answers.
void BM_RequestRoundTrip(benchmark::State& state) {
  desktop::ThreadRuntime runtime;
  World world(runtime, static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    std::promise<void> answered;
    world.actor->request(title(++i), [&](std::expected<void, kernel::AppError>) {
      answered.set_value();
    });
    answered.get_future().wait();
  }
}

BENCHMARK(BM_Turn<title>)->Name("BM_Turn/TitleChanged")->Arg(100);
BENCHMARK(BM_Turn<rename>)->Name("BM_Turn/RenameSaved")->Arg(100);
BENCHMARK(BM_CoreOnly)->Name("BM_CoreOnly/RenameSaved")->Arg(100);
BENCHMARK(BM_RequestRoundTrip)->Arg(100)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
