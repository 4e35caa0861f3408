#pragma once
// Write-behind saving of the state. A turn hands over the newest record under
// a sequence number; one timer per burst of changes waits 300 ms, then the
// write runs on the blocking pool. Only the newest record is written, writes
// never overlap, and an older record never replaces a newer one.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "app/host/actor/inbox.h"
#include "app/host/desktop/runtime.h"
#include "core/app/persisted.h"
#include "core/infra/config_store.h"

namespace vardeko_lib::persister {

inline constexpr std::chrono::milliseconds kDelay{300};

// Shared by the persister, its timers and its writes.
struct Shared {
  Shared(std::shared_ptr<vardeko_core::infra::ConfigStore> store, actor::Inbox inbox,
         desktop::Runtime& runtime)
      : store(std::move(store)), inbox(std::move(inbox)), runtime(runtime) {}

  const std::shared_ptr<vardeko_core::infra::ConfigStore> store;
  const actor::Inbox inbox;  // to report failed writes
  desktop::Runtime& runtime;

  std::mutex pending_mutex;
  // The newest record handed over and not yet taken by a write.
  std::optional<std::pair<std::uint64_t, vardeko_core::app::Persisted>> pending;

  // Held for the whole of a write, so writes never overlap.
  std::mutex written_mutex;
  std::uint64_t written = 0;  // number of the last record written

  // True from the start of a timer until it has fired: at most one waits.
  std::atomic<bool> scheduled{false};
};

class Persister {
 public:
  Persister(std::shared_ptr<vardeko_core::infra::ConfigStore> store, actor::Inbox inbox,
            desktop::Runtime& runtime);

  // Inside a turn, under the core's lock: numbers the record, puts it in the
  // pending slot (dropping an older one waiting there) and starts a timer
  // unless one is already waiting.
  void hand_off(vardeko_core::app::Persisted record);

  const std::shared_ptr<Shared>& shared() const { return shared_; }

 private:
  std::shared_ptr<Shared> shared_;
  std::mutex seq_mutex_;
  std::uint64_t seq_ = 0;
};

// The timer: waits kDelay, then writes on the blocking pool.
void schedule(std::shared_ptr<Shared> shared);

// Writes the pending record if it is newer than the last one written; waits
// for a write in progress. A failure is logged as ERROR "saving state failed"
// and reported to the core as PersistFailed; the record is not retried.
void write_pending(Shared& shared);

}  // namespace vardeko_lib::persister
