/*
 * Keeps every saved record in a vector under one mutex. load gives the newest record, or the
 * default record when nothing has been saved yet. save first runs the test's hook, then either
 * returns the error set by fail_with or appends the record.
 */
#include "app/host/fakes/memory_store.h"

namespace vardeko_lib::fakes {

std::expected<vardeko_core::app::Persisted, vardeko_core::kernel::AppError> MemoryStore::load() {
  std::lock_guard lock(mutex_);
  if (saved_.empty()) return vardeko_core::app::Persisted::make_default();
  return saved_.back();
}

std::expected<void, vardeko_core::kernel::AppError> MemoryStore::save(
    const vardeko_core::app::Persisted& record) {
  // The hook runs before the lock is taken, so it may call saved, saves or fail_with without
  // deadlocking on the non-recursive mutex.
  if (during_save) during_save();
  std::lock_guard lock(mutex_);
  // A failing save keeps nothing, so saves() counts only successful saves.
  if (error_) return std::unexpected(*error_);
  saved_.push_back(record);
  return {};
}

std::vector<vardeko_core::app::Persisted> MemoryStore::saved() const {
  std::lock_guard lock(mutex_);
  return saved_;
}

std::size_t MemoryStore::saves() const {
  std::lock_guard lock(mutex_);
  return saved_.size();
}

void MemoryStore::fail_with(std::optional<vardeko_core::kernel::AppError> error) {
  std::lock_guard lock(mutex_);
  error_ = std::move(error);
}

}  // namespace vardeko_lib::fakes
