/*
 * Applies the notification policy: commands change the saved settings, and events decide whether a
 * page notification becomes a Notify effect. Each command returns a step whose persist and
 * view_changed are both set only when the state really changed, so repeating a command gives an
 * empty step. on_event filters a bridge Notify by account, trash, mute, quiet hours and pause, in
 * that order, and then masks its content when locked or hidden. An accounts Purged event removes
 * the purged id from the mute set. Times are in milliseconds, with 60'000 per minute.
 */
#include "core/notifications/notifications.h"

#include "core/kernel/overloaded.h"

namespace vardeko_core::notifications {

using app::Step;

namespace {

// Upper bound for Pause in minutes: 7 × 24 × 60 = 10'080, so 10'081 is refused.
constexpr std::uint32_t kMaxPauseMinutes = 10'080;  // seven days
// Last minute of a day (24 × 60 − 1). Quiet-hour bounds above it are refused.
constexpr std::uint16_t kLastMinute = 1439;
// Shown in place of the real body when content is hidden; the title is cleared at the same time.
constexpr std::string_view kHiddenBody = "Có tin nhắn mới";

using Result = std::expected<Step<Evt>, kernel::AppError>;

Result refused(kernel::ErrorCode code) { return std::unexpected(kernel::AppError(code)); }

// Both flags always move together, so a settings change is both saved and shown.
Step<Evt> changed_if(bool changed) {
  Step<Evt> step;
  step.persist = step.view_changed = changed;
  return step;
}

Result set_muted(State& state, const cmd::SetMuted& c, const accounts::State& accounts) {
  // Trashed accounts may be muted too: a restored account keeps its mute.
  if (!accounts.find(c.id)) return refused(kernel::ErrorCode::AccountNotFound);
  // set::insert reports whether the id was new, and erase reports how many it removed. Muting an
  // already muted account, or unmuting one that is not muted, therefore gives an empty step.
  const bool changed = c.muted ? state.muted.insert(c.id).second : state.muted.erase(c.id) > 0;
  return changed_if(changed);
}

Result pause(State& state, const cmd::Pause& c, std::uint64_t now) {
  // No minutes means resume. It counts as a change only if an end was stored, even one that has
  // already passed.
  if (!c.minutes) {
    const bool was = state.paused_until.has_value();
    state.paused_until.reset();
    return changed_if(was);
  }
  // Zero is refused rather than treated as resume.
  if (*c.minutes == 0 || *c.minutes > kMaxPauseMinutes)
    return refused(kernel::ErrorCode::InvalidSetting);
  // The minutes are widened to 64 bits before multiplying. For example, now = 1'000 and 60 minutes
  // give 1'000 + 3'600'000 = 3'601'000. The same minutes at the same now give the same end, and so
  // no change.
  const std::uint64_t until = now + std::uint64_t{*c.minutes} * 60'000;
  const bool changed = state.paused_until != until;
  state.paused_until = until;
  return changed_if(changed);
}

Result set_quiet_hours(State& state, const cmd::SetQuietHours& c) {
  // Equal bounds would never match in in_quiet_hours, so they are refused. start > end is allowed
  // and means the range crosses midnight.
  if (c.quiet && (c.quiet->start > kLastMinute || c.quiet->end > kLastMinute ||
                  c.quiet->start == c.quiet->end))
    return refused(kernel::ErrorCode::InvalidSetting);
  const bool changed = state.quiet != c.quiet;
  state.quiet = c.quiet;
  return changed_if(changed);
}

}  // namespace

std::uint16_t local_minute(std::uint64_t now, std::int32_t utc_offset_min) {
  // Whole minutes since the epoch, shifted by the offset. The signed 64-bit type lets a negative
  // offset near time zero go below zero instead of wrapping.
  const std::int64_t t = static_cast<std::int64_t>(now / 60'000) + utc_offset_min;
  std::int64_t m = t % 1440;
  // In C++, % keeps the dividend's sign, so −1 % 1440 is −1 and is lifted here to 1439.
  if (m < 0) m += 1440;
  return static_cast<std::uint16_t>(m);
}

bool in_quiet_hours(const QuietHours& q, std::uint16_t minute) {
  // For a wrapping range such as 1320–420, 23:00 (1380) is at or after start and 06:00 (360) is
  // before end, so both are quiet. 07:00 (420) is neither, so it is not quiet.
  if (q.start > q.end) return minute >= q.start || minute < q.end;
  return q.start <= minute && minute < q.end;
}

std::expected<Step<Evt>, kernel::AppError> handle(State& state, const Cmd& cmd,
                                                  const accounts::State& accounts,
                                                  const app::Ctx& ctx) {
  return std::visit(kernel::overloaded{
                        [&](const cmd::SetMuted& c) { return set_muted(state, c, accounts); },
                        [&](const cmd::Pause& c) { return pause(state, c, ctx.now); },
                        [&](const cmd::SetQuietHours& c) { return set_quiet_hours(state, c); },
                        [&](const cmd::SetHideContent& c) {
                          const bool changed = state.hide_content != c.hide;
                          state.hide_content = c.hide;
                          return Result(changed_if(changed));
                        },
                    },
                    cmd);
}

Step<Evt> on_event(State& state, const app::Event& event, const accounts::State& accounts,
                   bool locked, const app::Ctx& ctx) {
  Step<Evt> step;
  // Only bridge Notify and accounts Purged events act here; every other event returns an empty
  // step.
  if (const auto* b = std::get_if<bridge::Evt>(&event)) {
    const auto* n = std::get_if<bridge::evt::Notify>(b);
    if (!n) return step;
    const accounts::Account* account = accounts.find(n->id);
    // A dropped notification leaves no trace.
    if (!account || account->trashed() || state.muted.contains(n->id)) return step;
    // Quiet hours are checked in local time, using the environment's UTC offset at ctx.now.
    if (state.quiet && in_quiet_hours(*state.quiet, local_minute(ctx.now, ctx.env.utc_offset_min)))
      return step;
    // paused() holds only while now < paused_until, so a pause ends exactly at its stored time
    // even before the end is cleared.
    if (state.paused(ctx.now)) return step;
    app::effect::Notify notify{n->id, account->name, n->title, n->body, n->tag};
    // Locking and hide_content mask in the same way, and the account name is kept in both cases.
    if (locked || state.hide_content) {
      notify.title.clear();
      notify.body = kHiddenBody;
    }
    // Both flags stay unset here, so a passed notification neither persists nor changes the view.
    step.effects.push_back(std::move(notify));
  } else if (const auto* a = std::get_if<accounts::Evt>(&event)) {
    // Trashing keeps the mute; only purging forgets it.
    if (const auto* purged = std::get_if<accounts::evt::Purged>(a))
      step = changed_if(state.muted.erase(purged->id) > 0);
  }
  return step;
}

}  // namespace vardeko_core::notifications
