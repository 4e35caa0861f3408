#pragma once
// The one request the front end sends: a JSON object tagged by "type" (or an
// array of the tag and the fields by position), read with the checked reader and
// turned into the core's command.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/accounts/types.h"
#include "core/app/command.h"
#include "core/kernel/env.h"
#include "core/kernel/id.h"
#include "core/kernel/json.h"
#include "core/notifications/types.h"
#include "core/security/types.h"
#include "core/settings/types.h"

namespace vardeko_core::app {

namespace ui_command {
// No url: the user gave no address and the recipe's start address is used.
struct CreateAccount { std::string recipe; std::string name; std::optional<std::string> url; friend bool operator==(const CreateAccount&, const CreateAccount&) = default; };
struct RenameAccount { AccountId id; std::string name; friend bool operator==(const RenameAccount&, const RenameAccount&) = default; };
struct UpdateAccount { AccountId id; accounts::AccountPatch patch; friend bool operator==(const UpdateAccount&, const UpdateAccount&) = default; };
// No proxy: remove the account's proxy.
struct SetProxy { AccountId id; std::optional<accounts::ProxyInput> proxy; friend bool operator==(const SetProxy&, const SetProxy&) = default; };
struct TestProxy { AccountId id; friend bool operator==(const TestProxy&, const TestProxy&) = default; };
struct ReorderAccounts { std::vector<AccountId> ids; friend bool operator==(const ReorderAccounts&, const ReorderAccounts&) = default; };
struct TrashAccount { AccountId id; friend bool operator==(const TrashAccount&, const TrashAccount&) = default; };
struct RestoreAccount { AccountId id; friend bool operator==(const RestoreAccount&, const RestoreAccount&) = default; };
struct PurgeAccount { AccountId id; friend bool operator==(const PurgeAccount&, const PurgeAccount&) = default; };
struct EmptyTrash { friend bool operator==(const EmptyTrash&, const EmptyTrash&) = default; };
struct Activate { AccountId id; friend bool operator==(const Activate&, const Activate&) = default; };
struct ShowHome { friend bool operator==(const ShowHome&, const ShowHome&) = default; };
struct Reload { AccountId id; friend bool operator==(const Reload&, const Reload&) = default; };
struct SetViewport { kernel::Rect rect; friend bool operator==(const SetViewport&, const SetViewport&) = default; };
struct Cover { bool covered = false; friend bool operator==(const Cover&, const Cover&) = default; };
struct Find { AccountId id; std::string query; bool backwards = false; friend bool operator==(const Find&, const Find&) = default; };
struct Zoom { ZoomStep step = ZoomStep::Reset; friend bool operator==(const Zoom&, const Zoom&) = default; };
struct Detach { AccountId id; friend bool operator==(const Detach&, const Detach&) = default; };
struct Attach { AccountId id; friend bool operator==(const Attach&, const Attach&) = default; };
struct SetMuted { AccountId id; bool muted = false; friend bool operator==(const SetMuted&, const SetMuted&) = default; };
// No minutes: resume.
struct PauseNotifications { std::optional<std::uint32_t> minutes; friend bool operator==(const PauseNotifications&, const PauseNotifications&) = default; };
// No quiet hours: remove them.
struct SetQuietHours { std::optional<notifications::QuietHours> quiet; friend bool operator==(const SetQuietHours&, const SetQuietHours&) = default; };
struct SetHideContent { bool hide = false; friend bool operator==(const SetHideContent&, const SetHideContent&) = default; };
struct SetSidebar { settings::SidebarMode mode = settings::SidebarMode::Slim; friend bool operator==(const SetSidebar&, const SetSidebar&) = default; };
struct UpdateSettings { settings::SettingsPatch patch; friend bool operator==(const UpdateSettings&, const UpdateSettings&) = default; };
struct SetLock { security::LockSettings lock; friend bool operator==(const SetLock&, const SetLock&) = default; };
struct Lock { friend bool operator==(const Lock&, const Lock&) = default; };
struct Unlock { friend bool operator==(const Unlock&, const Unlock&) = default; };
struct OpenLogFolder { friend bool operator==(const OpenLogFolder&, const OpenLogFolder&) = default; };
struct ExportLogs { friend bool operator==(const ExportLogs&, const ExportLogs&) = default; };
}  // namespace ui_command

struct UiCommand {
  using Value = std::variant<
      ui_command::CreateAccount, ui_command::RenameAccount, ui_command::UpdateAccount,
      ui_command::SetProxy, ui_command::TestProxy, ui_command::ReorderAccounts,
      ui_command::TrashAccount, ui_command::RestoreAccount, ui_command::PurgeAccount,
      ui_command::EmptyTrash, ui_command::Activate, ui_command::ShowHome, ui_command::Reload,
      ui_command::SetViewport, ui_command::Cover, ui_command::Find, ui_command::Zoom,
      ui_command::Detach, ui_command::Attach, ui_command::SetMuted,
      ui_command::PauseNotifications, ui_command::SetQuietHours, ui_command::SetHideContent,
      ui_command::SetSidebar, ui_command::UpdateSettings, ui_command::SetLock, ui_command::Lock,
      ui_command::Unlock, ui_command::OpenLogFolder, ui_command::ExportLogs>;
  Value value;

  // Reads the "command" argument of a dispatch call. Checks only the JSON shape
  // and kinds; the values are judged by the module that receives the command.
  static kernel::Read<UiCommand> from_command(const kernel::Json& value);

  // The core's command. The id and profile, freshly minted by the caller, are
  // used only by createAccount as the new account's identity.
  Command into_command(AccountId id, ProfileId profile) &&;

  friend bool operator==(const UiCommand&, const UiCommand&) = default;
};

static_assert(std::variant_size_v<UiCommand::Value> == 30);

// "in", "out", "reset"; also the one-key object form {"in": null}.
kernel::Read<ZoomStep> read_zoom_step(const kernel::Json& value);

}  // namespace vardeko_core::app
