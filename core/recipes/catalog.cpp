#include "core/recipes/recipe.h"

namespace vardeko_core::recipes {

Catalog Catalog::builtin() {
  // Placeholder until the service addresses are filled in.
  return Catalog{{
      recipe("zalo", "Zalo", "#0068FF", "https://chat.zalo.me/", {"zalo.me"}),
      recipe("custom", "Web khác", "#8E8E93", "", {}),
  }};
}

}  // namespace vardeko_core::recipes
