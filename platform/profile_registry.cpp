/*
 * Keeps a map from profile folder to the web context using it, under one mutex.
 * remember_profile_context stores the pointer without a reference of its own and attaches a weak
 * reference to the context. When the context goes, that weak reference's callback, forget, drops
 * the entry. live_profile_context hands back a new reference, while profile_in_use only looks.
 */
#include "platform/profile_registry.h"

#include <map>
#include <mutex>

namespace vardeko_platform {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::filesystem::path, GObject*> contexts;  // weak: entries leave at dispose
};

Registry& registry() {
  static Registry* r = new Registry;  // outlives every context
  return *r;
}

void forget(gpointer data, GObject* gone) {
  auto* profile_root = static_cast<std::filesystem::path*>(data);
  Registry& r = registry();
  {
    std::lock_guard lock(r.mutex);
    auto it = r.contexts.find(*profile_root);
    // The entry is erased only while it still names this context; a newer context recorded for the
    // same folder keeps its own entry.
    if (it != r.contexts.end() && it->second == gone) r.contexts.erase(it);
  }
  delete profile_root;
}

}  // namespace

GObject* live_profile_context(const std::filesystem::path& profile_root) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.contexts.find(profile_root);
  return it == r.contexts.end() ? nullptr : G_OBJECT(g_object_ref(it->second));
}

void remember_profile_context(const std::filesystem::path& profile_root, GObject* context) {
  Registry& r = registry();
  {
    std::lock_guard lock(r.mutex);
    r.contexts[profile_root] = context;
  }
  g_object_weak_ref(context, forget, new std::filesystem::path(profile_root));
}

bool profile_in_use(const std::filesystem::path& profile_root) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.contexts.contains(profile_root);
}

}  // namespace vardeko_platform
