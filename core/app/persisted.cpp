#include "core/app/persisted.h"

namespace vardeko_core::app {

Persisted Persisted::make_default() { return Persisted{}; }

kernel::Json to_json(const Persisted& p) {
  kernel::Json j = kernel::Json::object();
  j["version"] = 1;
  j["accounts"] = accounts::to_json(p.accounts);
  j["sessions"] = sessions::to_json(p.sessions);
  j["notifications"] = notifications::to_json(p.notifications);
  j["settings"] = settings::to_json(p.settings);
  j["security"] = security::to_section_json(p.security);
  return j;
}

std::string write_persisted(const Persisted& p) { return kernel::dump_pretty(to_json(p)); }

kernel::Read<Persisted> read_persisted(const kernel::Json&) {
  return std::unexpected(std::string("not readable yet"));
}

}  // namespace vardeko_core::app
