/*
 * Turns a Notice into a JSON object whose "kind" key names the alternative, placed next to that
 * alternative's one field.
 */
#include "core/app/notice.h"

#include "core/kernel/overloaded.h"

namespace vardeko_core::app {

kernel::Json to_json(const Notice& notice) {
  kernel::Json j = kernel::Json::object();
  std::visit(kernel::overloaded{
                 [&](const notice::Error& n) {
                   j["kind"] = "error";
                   j["error"] = kernel::to_json(n.error);
                 },
                 [&](const notice::LogsExported& n) {
                   j["kind"] = "logsExported";
                   j["path"] = n.path;
                 },
                 [&](const notice::ReloadFailed& n) {
                   j["kind"] = "reloadFailed";
                   // The account id is written as the string that str() gives, not as a nested
                   // object.
                   j["id"] = n.id.str();
                 },
             },
             notice);
  return j;
}

}  // namespace vardeko_core::app
