/*
 * Carries out the write-behind saving. hand_off numbers each record and keeps only the newest in
 * the shared slot, schedule arms the delayed timer, and write_pending empties the slot on the
 * blocking pool and saves the record unless a higher number is already written. The lambdas
 * capture the Shared pointer by value, so it lives as long as any timer or job does.
 */
#include "app/host/persister/persister.h"

#include "app/host/logging/logger.h"

namespace vardeko_lib::persister {

namespace {
constexpr std::string_view kTarget = "vardeko_lib::persister";
}

Persister::Persister(std::shared_ptr<vardeko_core::infra::ConfigStore> store, actor::Inbox inbox,
                     desktop::Runtime& runtime)
    : shared_(std::make_shared<Shared>(std::move(store), std::move(inbox), runtime)) {}

void Persister::hand_off(vardeko_core::app::Persisted record) {
  std::uint64_t seq;
  {
    std::lock_guard lock(seq_mutex_);
    // Its own mutex keeps the numbers strictly increasing across callers.
    seq = ++seq_;
  }
  {
    std::lock_guard lock(shared_->pending_mutex);
    shared_->pending.emplace(seq, std::move(record));
  }
  // exchange returns the previous flag, so only the hand-off that turns it from false to true arms
  // a timer.
  if (!shared_->scheduled.exchange(true)) schedule(shared_);
}

void schedule(std::shared_ptr<Shared> shared) {
  desktop::Runtime& runtime = shared->runtime;
  bool started = runtime.spawn_after(kDelay, [shared] {
    // Cleared before the write is queued, so a hand-off during the write arms a fresh timer rather
    // than waiting on nothing.
    shared->scheduled.store(false);
    shared->runtime.spawn_blocking([shared] { write_pending(*shared); });
  });
  // A stopped run time takes no timer; let the next hand-off try again. The
  // record stays pending for the shutdown write.
  if (!started) shared->scheduled.store(false);
}

void write_pending(Shared& shared) {
  std::optional<std::pair<std::uint64_t, vardeko_core::app::Persisted>> taken;
  {
    std::lock_guard lock(shared.pending_mutex);
    taken.swap(shared.pending);
  }
  if (!taken) return;
  std::lock_guard written(shared.written_mutex);
  // For example, with written 5 and a pending record numbered 3, the record is dropped unsaved.
  if (shared.written >= taken->first) return;  // a newer record is already on disk
  auto saved = shared.store->save(taken->second);
  if (saved) {
    shared.written = taken->first;
    return;
  }
  logging::log(logging::Level::Error, kTarget, "saving state failed",
               {{"error", saved.error().text()}});
  shared.inbox.send(vardeko_core::app::EffectResult{
      vardeko_core::app::result::PersistFailed{saved.error()}});
}

}  // namespace vardeko_lib::persister
