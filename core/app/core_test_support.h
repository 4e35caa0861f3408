/*
 * Helpers shared by the core tests: a two-recipe catalog, an account builder filling the fields
 * each account needs, and readers that pick effects and view messages out of an Output. The
 * readers turn an Output into short name lists, so a test can compare a whole turn with one
 * equality check.
 */
#pragma once
// A small world for driving the core in tests.
#include <memory>
#include <string>

#include "core/app/core.h"

namespace vardeko_core::app::testing {

inline std::shared_ptr<const recipes::Catalog> test_catalog() {
  return std::make_shared<const recipes::Catalog>(recipes::Catalog{{
      recipes::recipe("zalo", "Zalo", "#0068FF", "https://chat.zalo.me/", {"zalo.me"}),
      recipes::recipe("custom", "Web khác", "#8E8E93", "", {}),
  }});
}

// The name defaults to the id; the profile number goes into the last byte of the profile id, so
// accounts built with different numbers get distinct profiles.
inline accounts::Account account(std::string id, std::string name = "", std::uint8_t profile = 0) {
  accounts::Account a;
  a.id = AccountId(id);
  a.recipe = "zalo";
  a.name = name.empty() ? id : name;
  a.url = "https://chat.zalo.me/";
  kernel::Uuid bytes{};
  bytes[15] = profile;
  a.profile = ProfileId(bytes);
  return a;
}

// Returns pointers into out.effects, valid only while that Output lives.
template <class T>
std::vector<const T*> effects_of(const Output& out) {
  std::vector<const T*> found;
  for (const auto& e : out.effects)
    if (auto* p = std::get_if<T>(&e)) found.push_back(p);
  return found;
}

inline std::vector<std::string> effect_names(const Output& out) {
  std::vector<std::string> names;
  for (const auto& e : out.effects) names.emplace_back(effect_name(e));
  return names;
}

// "module@rev" for state changes, "notice@rev" for notices.
inline std::vector<std::string> ui_names(const Output& out) {
  std::vector<std::string> names;
  for (const auto& m : out.ui) {
    // The module name is read from the slice's JSON, so it appears as serialised, for example
    // security.
    if (auto* s = std::get_if<ui::StateChanged>(&m))
      names.push_back(to_json(s->slice)["module"].get<std::string>() + "@" + std::to_string(s->rev));
    else
      names.push_back("notice@" + std::to_string(rev_of(m)));
  }
  return names;
}

}  // namespace vardeko_core::app::testing
