/*
 * Each thread has its own place name; a scope sets a new one and puts the previous one back when
 * it ends, so scopes nest.
 */
#include "app/host/fakes/place.h"

namespace vardeko_lib::fakes {

namespace {
thread_local const char* t_place = "caller";
}

const char* current_place() { return t_place; }

PlaceScope::PlaceScope(const char* place) : previous_(t_place) { t_place = place; }
PlaceScope::~PlaceScope() { t_place = previous_; }

}  // namespace vardeko_lib::fakes
