/*
 * Converts the notification settings to and from JSON. Writing emits all four fields, using null
 * for an absent pause or absent quiet hours. Reading goes through kernel::read_record with every
 * field defaulted, so an object with only unknown keys reads as the default State. The muted list
 * is read as account ids and collected into a set, so duplicates collapse and the order is lost.
 * Quiet hours are read without range checks.
 */
#include <set>

#include "core/notifications/types.h"

namespace vardeko_core::notifications {

using kernel::Json;
using kernel::Read;

namespace {

// Any bad element fails the whole list, and its error is passed on unchanged.
Read<std::set<AccountId>> read_muted(const Json& value) {
  auto ids = kernel::read_list<AccountId>(value, kernel::read_account_id);
  if (!ids) return std::unexpected(ids.error());
  return std::set<AccountId>(ids->begin(), ids->end());
}

}  // namespace

Json to_json(const QuietHours& q) {
  Json j = Json::object();
  j["start"] = q.start;
  j["end"] = q.end;
  return j;
}

// Bounds are the commands' business; a record is read as it is.
Read<QuietHours> read_quiet_hours(const Json& value) {
  QuietHours q;
  if (auto err = kernel::read_record(
          value, {.expecting = "struct QuietHours"},
          {kernel::required("start", q.start, kernel::read_int<std::uint16_t>),
           kernel::required("end", q.end, kernel::read_int<std::uint16_t>)}))
    return std::unexpected(*err);
  return q;
}

Json to_json(const State& s) {
  Json j = Json::object();
  Json muted = Json::array();
  // A std::set iterates in id order, so the array comes out sorted whatever order the ids were
  // added in.
  for (const auto& id : s.muted) muted.push_back(id.str());
  j["muted"] = std::move(muted);
  j["pausedUntil"] = s.paused_until ? Json(*s.paused_until) : Json(nullptr);
  j["quiet"] = s.quiet ? to_json(*s.quiet) : Json(nullptr);
  j["hideContent"] = s.hide_content;
  return j;
}

Read<State> read_state(const Json& value) {
  State s;
  if (auto err = kernel::read_record(
          value, {.expecting = "struct State"},
          {kernel::defaulted("muted", s.muted, read_muted),
           kernel::defaulted("pausedUntil", s.paused_until,
                             kernel::nullable<std::uint64_t>(kernel::read_int<std::uint64_t>)),
           kernel::defaulted("quiet", s.quiet, kernel::nullable<QuietHours>(read_quiet_hours)),
           kernel::defaulted("hideContent", s.hide_content, kernel::read_bool)}))
    return std::unexpected(*err);
  return s;
}

}  // namespace vardeko_core::notifications
