/*
 * Applies settings commands to the settings state and uses the returned step to say whether to
 * save, refresh the view, and which host effects to run. Sidebar commands only touch the mode. An
 * update patch is validated whole and applied, then compared with the state from before it. That
 * way only real changes are saved and only changed settings reach the host. Each log command
 * produces a single effect.
 */
#include "core/settings/settings.h"

#include "core/kernel/overloaded.h"
#include "core/kernel/text.h"

namespace vardeko_core::settings {

using app::Step;

namespace {

constexpr std::size_t kShortcutMaxBytes = 60;

// The shortcut a patch asks for: absent when emptied. Only its shape is checked
// here; whether it can be registered is the host's to find out.
std::expected<std::optional<std::string>, kernel::AppError> checked_shortcut(std::string_view text) {
  const std::string_view s = kernel::trim(text);
  if (s.empty()) return std::optional<std::string>{};
  // The limit counts bytes after trimming. A 60-byte "A+bbb…" passes, while 61 bytes, or a text
  // without '+' such as "CommandOrControl", fails.
  if (s.size() > kShortcutMaxBytes || s.find('+') == std::string_view::npos)
    return std::unexpected(kernel::AppError(kernel::ErrorCode::InvalidSetting));
  return std::optional<std::string>(std::string(s));
}

std::expected<Step<Evt>, kernel::AppError> update(State& state, const SettingsPatch& patch) {
  // Everything is checked before anything is applied.
  std::optional<std::optional<std::string>> shortcut;
  // The outer optional means the patch names a shortcut. The inner one holds the new shortcut, or
  // none when the text was emptied.
  if (patch.global_shortcut) {
    auto checked = checked_shortcut(*patch.global_shortcut);
    if (!checked) return std::unexpected(checked.error());
    shortcut = std::move(*checked);
  }

  // This copy lets the comparison below decide whether anything changed. A patch that repeats the
  // stored values yields an empty step, so nothing is saved.
  const State before = state;
  if (patch.launch_at_login) state.launch_at_login = *patch.launch_at_login;
  if (patch.start_hidden) state.start_hidden = *patch.start_hidden;
  if (shortcut) state.global_shortcut = std::move(*shortcut);
  // A limit of 0 is stored as no limit at all. Changing only the limit saves and refreshes but
  // sends no effect.
  if (patch.max_awake)
    state.max_awake = *patch.max_awake == 0 ? std::nullopt : std::optional(*patch.max_awake);

  Step<Evt> step;
  if (state == before) return step;
  step.persist = step.view_changed = true;
  // SetAutostart always carries both flags, so changing either one sends the pair. It is pushed
  // before SetGlobalShortcut.
  if (state.launch_at_login != before.launch_at_login || state.start_hidden != before.start_hidden)
    step.effects.push_back(app::effect::SetAutostart{state.launch_at_login, state.start_hidden});
  if (state.global_shortcut != before.global_shortcut)
    step.effects.push_back(app::effect::SetGlobalShortcut{state.global_shortcut});
  return step;
}

}  // namespace

View State::view() const { return View{*this, std::string(kVersion)}; }

std::expected<Step<Evt>, kernel::AppError> handle(State& state, const Cmd& cmd) {
  return std::visit(
      kernel::overloaded{
          [&](const cmd::SetSidebar& c) -> std::expected<Step<Evt>, kernel::AppError> {
            Step<Evt> step;
            // Setting the current mode changes nothing and saves nothing.
            if (state.sidebar == c.mode) return step;
            state.sidebar = c.mode;
            step.persist = step.view_changed = true;
            return step;
          },
          [&](const cmd::ToggleSidebar&) -> std::expected<Step<Evt>, kernel::AppError> {
            // Toggling always changes the mode, so it always saves.
            state.sidebar = state.sidebar == SidebarMode::Slim ? SidebarMode::Full : SidebarMode::Slim;
            Step<Evt> step;
            step.persist = step.view_changed = true;
            return step;
          },
          [&](const cmd::Update& c) { return update(state, c.patch); },
          [&](const cmd::OpenLogFolder&) -> std::expected<Step<Evt>, kernel::AppError> {
            Step<Evt> step;
            // Log requests are host work only: nothing is saved or redrawn.
            step.effects.push_back(app::effect::OpenLogFolder{});
            return step;
          },
          [&](const cmd::ExportLogs&) -> std::expected<Step<Evt>, kernel::AppError> {
            Step<Evt> step;
            step.effects.push_back(app::effect::ExportLogs{});
            return step;
          },
      },
      cmd);
}

// Both effects are sent whatever the values, including a SetGlobalShortcut with no shortcut.
std::vector<app::Effect> boot_effects(const State& s) {
  return {app::effect::SetAutostart{s.launch_at_login, s.start_hidden},
          app::effect::SetGlobalShortcut{s.global_shortcut}};
}

}  // namespace vardeko_core::settings
