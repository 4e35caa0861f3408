#pragma once
// Everything kept across runs, in one record: the state file's contents.
#include <cstdint>
#include <string>

#include "core/accounts/types.h"
#include "core/kernel/json.h"
#include "core/notifications/types.h"
#include "core/security/types.h"
#include "core/sessions/types.h"
#include "core/settings/types.h"

namespace vardeko_core::app {

struct Persisted {
  std::uint32_t version = 1;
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

}  // namespace vardeko_core::app
