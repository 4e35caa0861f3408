/*
 * Tests drive the persister through a manual runtime whose clock and blocking pool move only when
 * told, an in-memory store and a recorder of inbox commands. They cover a burst folding into one
 * write, a change during a write, ordering by sequence number, failure reporting and the shutdown
 * write.
 */
#include "app/host/persister/persister.h"

#include <gtest/gtest.h>

#include "app/host/fakes/inbox_recorder.h"
#include "app/host/fakes/log_capture.h"
#include "app/host/fakes/manual_runtime.h"
#include "app/host/fakes/memory_store.h"

namespace vardeko_lib::persister {
namespace {

using namespace std::chrono_literals;
using vardeko_core::app::Persisted;
using vardeko_core::kernel::AppError;
using vardeko_core::kernel::ErrorCode;

// Records told apart by a setting.
Persisted record(std::uint32_t n) {
  // The default record with idle_minutes set to n, so number() recovers n from whatever the store
  // saved.
  Persisted p = Persisted::make_default();
  p.security.settings.idle_minutes = n;
  return p;
}

std::uint32_t number(const Persisted& p) { return *p.security.settings.idle_minutes; }

class PersisterTest : public ::testing::Test {
 protected:
  fakes::ManualRuntime runtime;
  std::shared_ptr<fakes::MemoryStore> store = std::make_shared<fakes::MemoryStore>();
  fakes::InboxRecorder inbox{runtime};
  Persister persister{store, inbox.inbox(), runtime};

  std::vector<std::uint32_t> written() const {
    std::vector<std::uint32_t> out;
    for (const auto& p : store->saved()) out.push_back(number(p));
    return out;
  }
};

TEST_F(PersisterTest, BurstIsOneWriteOfTheNewestRecord300msAfterItsFirstChange) {
  for (std::uint32_t n = 1; n <= 10; ++n) {
    persister.hand_off(record(n));
    // Ten hand-offs 10 ms apart; the first arms the timer at 0 ms, so it fires at 300 ms after the
    // loop's 100 ms.
    runtime.advance(10ms);
  }
  EXPECT_EQ(runtime.timers(), 1u);  // one timer waits for the whole burst
  // 100 ms plus 199 ms reaches 299 ms, one short of the timer.
  runtime.advance(300ms - 100ms - 1ms);
  EXPECT_TRUE(written().empty());
  runtime.advance(1ms);
  EXPECT_EQ(written(), std::vector<std::uint32_t>{10});
  // Nothing pending any more: no further timer, no further write.
  runtime.advance(1s);
  EXPECT_EQ(written(), std::vector<std::uint32_t>{10});
}

TEST_F(PersisterTest, ChangeDuringAWriteGetsItsOwnTimerAndWritesAfterIt) {
  // Keeps blocking jobs queued until run_one_blocking runs them, so the first write stays in
  // progress.
  runtime.hold_blocking = true;
  persister.hand_off(record(1));
  runtime.advance(300ms);
  ASSERT_EQ(runtime.blocking_jobs(), 1u);  // the first write is "running"
  persister.hand_off(record(2));
  runtime.advance(300ms);
  // The first timer cleared the flag when it fired, so the second hand-off armed its own timer and
  // job.
  ASSERT_EQ(runtime.blocking_jobs(), 2u);
  // The first job takes the newest record; the second finds nothing left.
  while (runtime.run_one_blocking()) {
  }
  EXPECT_EQ(written(), std::vector<std::uint32_t>{2});
}

TEST_F(PersisterTest, OlderRecordNeverOverwritesANewerOne) {
  Shared& shared = *persister.shared();
  shared.written = 5;
  // Fills the slot directly to test ordering without any timer.
  shared.pending.emplace(3, record(3));
  write_pending(shared);
  EXPECT_TRUE(written().empty());
  EXPECT_FALSE(shared.pending);
  shared.pending.emplace(6, record(6));
  write_pending(shared);
  EXPECT_EQ(written(), std::vector<std::uint32_t>{6});
  // The stored number advances only on a successful save.
  EXPECT_EQ(shared.written, 6u);
}

TEST_F(PersisterTest, FailedWriteIsOneErrorLineAndOnePersistFailed) {
  fakes::LogCapture logs;
  store->fail_with(AppError(ErrorCode::StorageFailed, "disk full"));
  persister.hand_off(record(1));
  runtime.advance(300ms);
  EXPECT_EQ(logs.lines(), std::vector<std::string>{
                              "ERROR vardeko_lib::persister: saving state failed "
                              "error=StorageFailed: disk full"});
  ASSERT_EQ(inbox.commands().size(), 1u);
  EXPECT_EQ(inbox.commands()[0],
            vardeko_core::app::Command{vardeko_core::app::EffectResult{
                vardeko_core::app::result::PersistFailed{AppError(ErrorCode::StorageFailed, "disk full")}}});
  // After a failure written stays 0, so the next record, numbered 2, still counts as newer.
  EXPECT_EQ(persister.shared()->written, 0u);
  // Not retried by itself; the next change writes its newer record.
  runtime.advance(1s);
  EXPECT_EQ(logs.count("saving state failed"), 1u);
  store->fail_with(std::nullopt);
  persister.hand_off(record(2));
  runtime.advance(300ms);
  EXPECT_EQ(written(), std::vector<std::uint32_t>{2});
}

TEST_F(PersisterTest, ShutdownWriteTakesThePendingRecordAndTheTimerFindsNothing) {
  persister.hand_off(record(1));
  runtime.advance(100ms);
  // Runs 100 ms into the 300 ms wait and empties the slot; the timer then finds nothing and writes
  // nothing.
  write_pending(*persister.shared());  // as the actor does at shutdown
  EXPECT_EQ(written(), std::vector<std::uint32_t>{1});
  runtime.advance(300ms);
  EXPECT_EQ(written(), std::vector<std::uint32_t>{1});
}

}  // namespace
}  // namespace vardeko_lib::persister
