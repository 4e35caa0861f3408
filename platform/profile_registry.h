#pragma once
// The web contexts alive in this process, one per profile folder at most, so that a
// profile opened twice (a web view rebuilt before the old one has gone) shares
// one store instead of two network processes writing the same files.
#include <glib-object.h>

#include <filesystem>

namespace vardeko_platform {

// The live context of the profile folder with a new reference, or null. Main thread.
GObject* live_profile_context(const std::filesystem::path& profile_root);

// Records the context of a profile folder until it is finalized. Main thread.
void remember_profile_context(const std::filesystem::path& profile_root, GObject* context);

// Whether a live context uses the profile folder. Any thread.
bool profile_in_use(const std::filesystem::path& profile_root);

}  // namespace vardeko_platform
