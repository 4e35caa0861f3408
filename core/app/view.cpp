/*
 * Turns core views into the JSON sent to the front end. A Slice becomes {"module","view"}, with
 * the module name chosen by the variant's index. A UiEvent becomes a typed message carrying its
 * rev. A Snapshot becomes one object holding every module's view. Each module's own to_json builds
 * the inner value.
 */
#include "core/app/view.h"

#include "core/kernel/overloaded.h"

namespace vardeko_core::app {

using kernel::Json;
using kernel::overloaded;

namespace {
// Indexed by Slice::index(), so the order must follow the variant's alternatives: SessionsView is
// alternative 1, giving "sessions". The static_assert checks only the count, not the order.
constexpr std::string_view kSliceNames[] = {"accounts", "sessions", "unread",  "notifications",
                                            "settings", "security", "network"};
static_assert(std::size(kSliceNames) == std::variant_size_v<Slice>);

Json view_json(const Slice& slice) {
  // One lambda per alternative and no generic fallback, so adding an alternative to Slice without
  // a lambda here fails to compile.
  return std::visit(overloaded{
                        [](const accounts::AccountsView& v) { return accounts::to_json(v); },
                        [](const sessions::SessionsView& v) { return sessions::to_json(v); },
                        [](const unread::UnreadView& v) { return unread::to_json(v); },
                        [](const notifications::NotificationsView& v) {
                          return notifications::to_json(v);
                        },
                        [](const settings::SettingsView& v) { return settings::to_json(v); },
                        [](const security::SecurityView& v) { return security::to_json(v); },
                        [](const network::Probes& v) { return network::to_json(v); },
                    },
                    slice);
}
}  // namespace

Json to_json(const Slice& slice) {
  Json j = Json::object();
  j["module"] = kSliceNames[slice.index()];
  j["view"] = view_json(slice);
  return j;
}

std::uint64_t rev_of(const UiEvent& event) {
  // Generic over both event types, so every UiEvent alternative must have a rev field.
  return std::visit([](const auto& e) { return e.rev; }, event);
}

Json to_json(const UiEvent& event) {
  return std::visit(overloaded{
                        [](const ui::StateChanged& e) {
                          Json j = Json::object();
                          j["type"] = "stateChanged";
                          j["rev"] = e.rev;
                          // The slice is nested in its own {"module","view"} form.
                          j["slice"] = to_json(e.slice);
                          return j;
                        },
                        [](const ui::NoticeMessage& e) {
                          Json j = Json::object();
                          j["type"] = "notice";
                          j["rev"] = e.rev;
                          j["notice"] = to_json(e.notice);
                          return j;
                        },
                    },
                    event);
}

Json to_json(const Snapshot& s) {
  Json j = Json::object();
  j["rev"] = s.rev;
  // A null catalog is written as an empty Catalog, so the "catalog" key is always present with the
  // same shape.
  j["catalog"] = s.catalog ? recipes::to_json(*s.catalog) : recipes::to_json(recipes::Catalog{});
  j["accounts"] = accounts::to_json(s.accounts);
  j["sessions"] = sessions::to_json(s.sessions);
  j["unread"] = unread::to_json(s.unread);
  j["notifications"] = notifications::to_json(s.notifications);
  j["settings"] = settings::to_json(s.settings);
  j["security"] = security::to_json(s.security);
  j["network"] = network::to_json(s.network);
  return j;
}

}  // namespace vardeko_core::app
