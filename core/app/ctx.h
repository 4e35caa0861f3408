#pragma once
// The read-only context of one turn, handed to module handlers.
#include <cstdint>

#include "core/kernel/env.h"
#include "core/recipes/recipe.h"

namespace vardeko_core::app {

struct Ctx {
  const recipes::Catalog& catalog;
  std::uint64_t now = 0;  // ms since the Unix epoch, the turn's time
  kernel::Env env;
};

}  // namespace vardeko_core::app
