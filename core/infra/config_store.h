#pragma once
// Where the saved state lives: loaded once at start-up, saved by the host's
// write-behind persister.
#include <expected>

#include "core/app/persisted.h"
#include "core/kernel/error.h"

namespace vardeko_core::infra {

class ConfigStore {
 public:
  virtual ~ConfigStore() = default;
  // The saved state; the state of a first start when nothing was saved yet.
  virtual std::expected<app::Persisted, kernel::AppError> load() = 0;
  // Replaces the saved state as a whole, or leaves it as it was and fails.
  virtual std::expected<void, kernel::AppError> save(const app::Persisted& record) = 0;
};

}  // namespace vardeko_core::infra
