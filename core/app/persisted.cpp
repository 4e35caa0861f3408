#include "core/app/persisted.h"

namespace vardeko_core::app {

Persisted Persisted::make_default() { return Persisted{}; }

kernel::Json to_json(const Persisted& p) {
  kernel::Json j = kernel::Json::object();
  // Always the version this program writes: a file read from an older one is
  // upgraded simply by saving it again.
  j["version"] = kPersistedVersion;
  j["accounts"] = accounts::to_json(p.accounts);
  j["sessions"] = sessions::to_json(p.sessions);
  j["notifications"] = notifications::to_json(p.notifications);
  j["settings"] = settings::to_json(p.settings);
  j["security"] = security::to_section_json(p.security);
  return j;
}

std::string write_persisted(const Persisted& p) { return kernel::dump_pretty(to_json(p)); }

kernel::Read<Persisted> read_persisted(const kernel::Json& value) {
  // Every section may be missing (an older file, or one edited by hand) and then
  // starts as on a first start; null is not missing and is refused.
  Persisted p;
  if (auto err = kernel::read_record(
          value, {.expecting = "struct Persisted"},
          {kernel::required("version", p.version, kernel::read_int<std::uint32_t>),
           kernel::defaulted("accounts", p.accounts, accounts::read_state),
           kernel::defaulted("sessions", p.sessions, sessions::read_persisted),
           kernel::defaulted("notifications", p.notifications, notifications::read_state),
           kernel::defaulted("settings", p.settings, settings::read_state),
           kernel::defaulted("security", p.security, security::read_section)}))
    return std::unexpected(*err);
  return p;
}

std::optional<std::uint64_t> newer_version(const kernel::Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto it = value.find("version");
  if (it == value.end()) return std::nullopt;
  std::uint64_t version = 0;
  if (it->is_number_unsigned()) version = it->get<std::uint64_t>();
  else if (it->is_number_integer() && it->get<std::int64_t>() >= 0)
    version = static_cast<std::uint64_t>(it->get<std::int64_t>());
  else return std::nullopt;
  if (version <= kPersistedVersion) return std::nullopt;
  return version;
}

}  // namespace vardeko_core::app
