#pragma once
// Everything kept across runs, in one record: the state file's contents.
#include <cstdint>
#include <optional>
#include <string>

#include "core/accounts/types.h"
#include "core/kernel/json.h"
#include "core/notifications/types.h"
#include "core/security/types.h"
#include "core/sessions/types.h"
#include "core/settings/types.h"

namespace vardeko_core::app {

// The version this program writes and the newest it reads.
inline constexpr std::uint32_t kPersistedVersion = 1;

struct Persisted {
  std::uint32_t version = kPersistedVersion;
  accounts::State accounts;
  sessions::Persisted sessions;
  notifications::State notifications;
  settings::State settings;
  security::State security;  // only the lock settings are written

  // The state of a first start.
  static Persisted make_default();
  friend bool operator==(const Persisted&, const Persisted&) = default;
};

// Two-space indented JSON, no final line break.
std::string write_persisted(const Persisted& persisted);
kernel::Json to_json(const Persisted& persisted);
kernel::Read<Persisted> read_persisted(const kernel::Json& value);
// The version of a record written by a newer program (an object whose "version"
// is a whole number above ours), which this one must not read and then overwrite.
// Anything else, arrays included, is left to read_persisted to judge.
std::optional<std::uint64_t> newer_version(const kernel::Json& value);

}  // namespace vardeko_core::app
