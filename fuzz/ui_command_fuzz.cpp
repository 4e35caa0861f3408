// Any byte string as the argument of a dispatch call: the reader must refuse or
// accept without crashing, and an accepted command must convert into a command
// of the core.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/app/ui_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vardeko_core;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto json = kernel::parse(input);
  if (!json) return 0;
  auto command = app::UiCommand::from_command(*json);
  if (!command) {
    if (command.error().empty()) std::abort();
    return 0;
  }
  auto core_command = std::move(*command).into_command(kernel::AccountId("new"), kernel::ProfileId{});
  (void)app::command_name(core_command);
  return 0;
}
