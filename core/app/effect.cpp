/*
 * Maps an Effect to its log name by the variant's index, so the name array must list the effects
 * in exactly the Effect variant's order; the static_assert checks only the count, not the order.
 */
#include "core/app/effect.h"

namespace vardeko_core::app {

std::string_view effect_name(const Effect& effect) {
  constexpr std::string_view names[] = {
      "CreateWebview",   "ShowWebview",     "HideWebview",   "DestroyWebview",
      "ReloadWebview",   "FocusWebview",    "FocusShell",    "SetWebviewBounds",
      "SetWebviewZoom",  "FindInWebview",   "OpenInBrowser", "RemoveProfile",
      "PurgeDataStores", "StoreSecret",     "ProbeProxy",    "Notify",
      "SetBadge",        "UpdateTray",      "SetAutostart",  "SetGlobalShortcut",
      "Authenticate",    "OpenLogFolder",   "ExportLogs",    "ScheduleTick"};
  static_assert(std::size(names) == kEffectCount);
  return names[effect.index()];
}

}  // namespace vardeko_core::app
