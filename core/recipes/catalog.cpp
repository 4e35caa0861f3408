/*
 * Defines the built-in site recipes and works out the address an account starts at. start_url
 * fails with UnknownRecipe for an id not in the catalog. Otherwise it prefers a non-blank typed
 * address, normalized, and falls back to the recipe's own URL. A recipe with no URL and no typed
 * address gives InvalidUrl.
 */
#include "core/kernel/text.h"
#include "core/recipes/recipe.h"
#include "core/recipes/rules.h"

namespace vardeko_core::recipes {

Catalog Catalog::builtin() {
  // The custom recipe has no URL or hosts, so it can start only from a typed address.
  return Catalog{{
      recipe("zalo", "Zalo", "#0068FF", "https://chat.zalo.me/",
             {std::string(kZaloDomain), "zadn.vn", "zaloapp.com"}),
      recipe("telegram", "Telegram", "#27A7E7", "https://web.telegram.org/k/",
             {"telegram.org", "t.me"}),
      recipe("whatsapp", "WhatsApp", "#25D366", "https://web.whatsapp.com/",
             {"whatsapp.com", "whatsapp.net"}),
      recipe("messenger", "Facebook", "#0866FF", "https://www.facebook.com/messages/",
             {std::string(kFacebookDomain), "messenger.com", "fbcdn.net"}),
      recipe("custom", "Web khác", "#8E8E93", "", {}),
  }};
}

std::expected<std::string, kernel::AppError> Catalog::start_url(
    std::string_view recipe_id, const std::optional<std::string>& address) const {
  const Recipe* r = find(recipe_id);
  if (!r)
    return std::unexpected(kernel::AppError(kernel::ErrorCode::UnknownRecipe, std::string(recipe_id)));
  if (address) {
    // A whitespace-only address counts as none, so the recipe's URL is used.
    std::string_view typed = kernel::trim(*address);
    if (!typed.empty()) return normalize_url(typed);
  }
  if (!r->url.empty()) return r->url;
  return std::unexpected(kernel::AppError(kernel::ErrorCode::InvalidUrl));
}

}  // namespace vardeko_core::recipes
