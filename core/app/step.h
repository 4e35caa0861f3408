#pragma once
// What a module handler returns: its events, the effects it asks for, notices
// for the user, and whether the saved state and the module's view changed.
#include <vector>

#include "core/app/effect.h"
#include "core/app/notice.h"

namespace vardeko_core::app {

template <class E>
struct Step {
  std::vector<E> events;
  std::vector<Effect> effects;
  std::vector<Notice> notices;
  bool persist = false;
  bool view_changed = false;

  // The step of most state changes: one event, both flags set.
  static Step changed(E event) {
    Step s;
    s.events.push_back(std::move(event));
    s.persist = true;
    s.view_changed = true;
    return s;
  }

  bool empty() const {
    return events.empty() && effects.empty() && notices.empty() && !persist && !view_changed;
  }

  friend bool operator==(const Step&, const Step&) = default;
};

}  // namespace vardeko_core::app
