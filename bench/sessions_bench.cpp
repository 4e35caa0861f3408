// Session work through the core with many awake sessions: every page has
// answered, half the accounts may sleep, and the awake limit is below the
// number of sessions that must stay awake, so every tick judges every page and
// builds every candidate list.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/accounts_fixture.h"
#include "core/app/core.h"

namespace {

using namespace vardeko_core;

constexpr std::uint64_t T0 = 1'700'000'000'000;

using vardeko_bench::account_id;

std::unique_ptr<app::Core> make_awake_core(int n) {
  app::Persisted p = vardeko_bench::zalo_accounts(n);
  for (int i = 1; i < n; i += 2)
    p.accounts.accounts[static_cast<std::size_t>(i)].hibernate =
        accounts::HibernateAfterIdle{4'000'000'000u};
  p.settings.max_awake = static_cast<std::uint32_t>(n * 2 / 5);
  auto core = vardeko_bench::booted_core(std::move(p), T0);
  // Every web view created, loaded and answering.
  for (int i = 0; i < n; ++i) {
    const auto id = account_id(i);
    core->sessions.phases[id] = sessions::Phase::Ready;
    core->sessions.beats[id] = sessions::Beat{T0, true};
    core->sessions.last_seen[id] = T0 + static_cast<std::uint64_t>(i);
  }
  core->sessions.queue.clear();
  // The first tick puts the sleepable half to sleep; later ticks find the same.
  core->handle(app::command::Tick{}, T0 + 60'000);
  return core;
}

void BM_TickAwake(benchmark::State& state) {
  auto core = make_awake_core(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto out = core->handle(app::command::Tick{}, T0 + 60'000);
    benchmark::DoNotOptimize(out);
  }
}

void BM_HeartbeatAwake(benchmark::State& state) {
  auto core = make_awake_core(static_cast<int>(state.range(0)));
  std::uint64_t now = T0 + 60'000;
  for (auto _ : state) {
    auto out = core->handle(
        bridge::Cmd{bridge::cmd::Page{account_id(0), bridge::page::Heartbeat{}}}, ++now);
    benchmark::DoNotOptimize(out);
  }
}

void BM_ActivateAwake(benchmark::State& state) {
  auto core = make_awake_core(static_cast<int>(state.range(0)));
  std::uint64_t now = T0 + 60'000;
  int i = 0;
  for (auto _ : state) {
    // Two accounts that never sleep, shown in turn.
    auto out =
        core->handle(sessions::Cmd{sessions::cmd::Activate{account_id((++i % 2) * 2)}}, ++now);
    benchmark::DoNotOptimize(out);
  }
}

BENCHMARK(BM_TickAwake)->Arg(100)->Arg(1000);
BENCHMARK(BM_HeartbeatAwake)->Arg(100)->Arg(1000);
BENCHMARK(BM_ActivateAwake)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
