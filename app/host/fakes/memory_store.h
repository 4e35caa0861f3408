#pragma once
// A state store in memory: keeps every record saved, can fail, and can hold a
// save until the test lets it finish.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "core/infra/config_store.h"

namespace vardeko_lib::fakes {

class MemoryStore final : public vardeko_core::infra::ConfigStore {
 public:
  std::expected<vardeko_core::app::Persisted, vardeko_core::kernel::AppError> load() override;
  std::expected<void, vardeko_core::kernel::AppError> save(
      const vardeko_core::app::Persisted& record) override;

  std::vector<vardeko_core::app::Persisted> saved() const;
  std::size_t saves() const;

  // The error every save gives while set.
  void fail_with(std::optional<vardeko_core::kernel::AppError> error);
  // Called inside save, before the record is kept (and before failing).
  std::function<void()> during_save;

 private:
  mutable std::mutex mutex_;
  std::vector<vardeko_core::app::Persisted> saved_;
  std::optional<vardeko_core::kernel::AppError> error_;
};

}  // namespace vardeko_lib::fakes
