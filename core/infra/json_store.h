#pragma once
// The saved state as one JSON file, "state.json", in the application's data
// folder, with a backup of the previous save beside it. A save never changes the
// state file except by atomically renaming a complete, synced new file over it,
// so a crash leaves either the old or the new state, never a partial one.
#include <expected>
#include <filesystem>
#include <variant>

#include "core/app/persisted.h"
#include "core/infra/config_store.h"
#include "core/kernel/error.h"

namespace vardeko_core::infra {

namespace read_outcome {
struct Missing {};
struct Failed { kernel::AppError error; };
struct Read { app::Persisted persisted; };
}  // namespace read_outcome
using ReadOutcome = std::variant<read_outcome::Missing, read_outcome::Failed, read_outcome::Read>;

class JsonStore final : public ConfigStore {
 public:
  // The store of "state.json" in this folder. Touches nothing on disk.
  explicit JsonStore(std::filesystem::path folder);

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path backup_path() const;  // state.json.bak
  std::filesystem::path temp_path() const;    // state.json.tmp

  // One file's contents: missing, unreadable (with the reason) or a record.
  static ReadOutcome read(const std::filesystem::path& path);

  // The state file, else the backup, else the first-start record. An unreadable
  // state file replaced by a good backup is set aside, so that the next save
  // cannot copy it over that backup.
  std::expected<app::Persisted, kernel::AppError> load() override;
  std::expected<void, kernel::AppError> save(const app::Persisted& persisted) override;

  // Sets an unreadable state file aside as "state.broken-<seconds>.json" (and an
  // unreadable backup as "state.broken-<seconds>.json.bak"), keeping them for the
  // user while the next saves start afresh; a name already taken gets "-1", "-2",
  // … after the seconds. Reports nothing.
  void quarantine() const;

 private:
  std::filesystem::path path_;
};

}  // namespace vardeko_core::infra
