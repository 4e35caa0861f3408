// Any byte string as a state file: the reader must refuse or accept without
// crashing, and a state it accepts must write and read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/app/persisted.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vardeko_core;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto json = kernel::parse(input, 128, kernel::DuplicateKeys::LastWins);  // as the store reads
  if (!json) return 0;
  (void)app::newer_version(*json);
  auto persisted = app::read_persisted(*json);
  if (!persisted) return 0;

  const std::string text = app::write_persisted(*persisted);
  auto back = app::read_persisted(kernel::parse(text).value());
  if (!back) std::abort();
  persisted->version = app::kPersistedVersion;  // whatever was read, the current one is written
  if (*back != *persisted || app::write_persisted(*back) != text) std::abort();
  return 0;
}
