// One turn of the core over states of 10, 100 and 1,000 accounts.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/accounts_fixture.h"
#include "core/app/core.h"

namespace {

using namespace vardeko_core;

// Start time for the booted core. Each benchmark counts its clock up from it, so every command
// arrives later than the last.
constexpr std::uint64_t T0 = 1'700'000'000'000;

std::unique_ptr<app::Core> make_core(int n) {
  return vardeko_bench::booted_core(vardeko_bench::zalo_accounts(n), T0);
}

void BM_TitleChanged(benchmark::State& state) {
  auto core = make_core(static_cast<int>(state.range(0)));
  std::uint64_t now = T0;
  int i = 0;
  // ++i % 50 cycles the title through "(1) Zalo" … "(49) Zalo", "(0) Zalo", so the count differs
  // from the previous turn on each iteration.
  for (auto _ : state) {
    auto out = core->handle(
        unread::Cmd{unread::cmd::TitleChanged{kernel::AccountId("account-1"),
                                              "(" + std::to_string(++i % 50) + ") Zalo"}},
        ++now);
    // Keeps the handled output alive so the turn is not optimized away.
    benchmark::DoNotOptimize(out);
  }
}

void BM_Heartbeat(benchmark::State& state) {
  auto core = make_core(static_cast<int>(state.range(0)));
  std::uint64_t now = T0;
  for (auto _ : state) {
    auto out = core->handle(
        bridge::Cmd{bridge::cmd::Page{kernel::AccountId("account-1"), bridge::page::Heartbeat{}}},
        ++now);
    benchmark::DoNotOptimize(out);
  }
}

void BM_Activate(benchmark::State& state) {
  auto core = make_core(static_cast<int>(state.range(0)));
  std::uint64_t now = T0;
  int i = 0;
  for (auto _ : state) {
    // ++i % 2 alternates between account-1 on odd i and account-0 on even i, so each turn asks for
    // a different account than the last.
    auto out = core->handle(
        sessions::Cmd{sessions::cmd::Activate{kernel::AccountId("account-" + std::to_string(++i % 2))}},
        ++now);
    benchmark::DoNotOptimize(out);
  }
}

void BM_Tick(benchmark::State& state) {
  auto core = make_core(static_cast<int>(state.range(0)));
  std::uint64_t now = T0;
  for (auto _ : state) {
    // Each tick moves the clock 60,000 past the previous one, so every tick sees time having
    // passed.
    now += 60'000;
    auto out = core->handle(app::command::Tick{}, now);
    benchmark::DoNotOptimize(out);
  }
}

void BM_Snapshot(benchmark::State& state) {
  auto core = make_core(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Building the snapshot and serializing it to JSON text are timed together.
    auto text = app::to_json(core->snapshot()).dump();
    benchmark::DoNotOptimize(text);
  }
}

BENCHMARK(BM_TitleChanged)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Heartbeat)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Activate)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Tick)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Snapshot)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
