#pragma once
// Turns a module's step into a step of Event, wrapping every event in order.
#include "core/app/event.h"
#include "core/app/step.h"

namespace vardeko_core::app {

template <class E>
Step<Event> lift(Step<E> step) {
  Step<Event> out;
  out.events.reserve(step.events.size());
  for (auto& e : step.events) out.events.emplace_back(std::in_place_type<E>, std::move(e));
  out.effects = std::move(step.effects);
  out.notices = std::move(step.notices);
  out.persist = step.persist;
  out.view_changed = step.view_changed;
  return out;
}

}  // namespace vardeko_core::app
