#pragma once
// The built-in catalogue of services an account can be made from.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/kernel/error.h"
#include "core/kernel/json.h"

namespace vardeko_core::recipes {

struct Recipe {
  std::string id;     // stored in every account
  std::string name;   // display name, base of automatic account names
  std::string color;  // "#RRGGBB"
  std::string url;    // start address of a new account; empty when the user must give one
  std::vector<std::string> hosts;  // registrable domains that belong to the service
  friend bool operator==(const Recipe&, const Recipe&) = default;
};

// Builds one recipe, copying the texts.
Recipe recipe(std::string id, std::string name, std::string color, std::string url,
              std::vector<std::string> hosts);

struct Catalog {
  std::vector<Recipe> recipes;  // display order

  // The services this build knows.
  static Catalog builtin();
  // The first recipe with this id.
  const Recipe* find(std::string_view id) const;
  // The start address of a new account: a given (non-blank) address normalised,
  // whatever the recipe, otherwise the recipe's own address as it is.
  // unknown_recipe with the id as detail, or invalid_url.
  std::expected<std::string, kernel::AppError> start_url(
      std::string_view recipe_id, const std::optional<std::string>& address) const;
  friend bool operator==(const Catalog&, const Catalog&) = default;
};

kernel::Json to_json(const Recipe& recipe);
// {"recipes": […]}
kernel::Json to_json(const Catalog& catalog);

}  // namespace vardeko_core::recipes
