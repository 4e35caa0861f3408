/*
 * Builds recipes, looks them up in a catalog and writes them as JSON. find scans the recipes in
 * order, returns a pointer to the first with a matching id, and returns null when none matches.
 */
#include "core/recipes/recipe.h"

namespace vardeko_core::recipes {

Recipe recipe(std::string id, std::string name, std::string color, std::string url,
              std::vector<std::string> hosts) {
  return Recipe{std::move(id), std::move(name), std::move(color), std::move(url),
                std::move(hosts)};
}

const Recipe* Catalog::find(std::string_view id) const {
  for (const auto& r : recipes)
    if (r.id == id) return &r;
  return nullptr;
}

kernel::Json to_json(const Recipe& r) {
  kernel::Json j = kernel::Json::object();
  j["id"] = r.id;
  j["name"] = r.name;
  j["color"] = r.color;
  j["url"] = r.url;
  j["hosts"] = r.hosts;
  return j;
}

// The "recipes" array keeps the catalog's order.
kernel::Json to_json(const Catalog& c) {
  kernel::Json list = kernel::Json::array();
  for (const auto& r : c.recipes) list.push_back(to_json(r));
  kernel::Json j = kernel::Json::object();
  j["recipes"] = std::move(list);
  return j;
}

}  // namespace vardeko_core::recipes
