#pragma once
// Where a fake was called: the executor the fakes ran the work on ("main",
// "task", "timer", "blocking"), or "caller" when the test called it directly
// (the actor's task, when a test drives the effect runner itself).
#include <string>

namespace vardeko_lib::fakes {

const char* current_place();

class PlaceScope {
 public:
  explicit PlaceScope(const char* place);
  ~PlaceScope();
  PlaceScope(const PlaceScope&) = delete;
  PlaceScope& operator=(const PlaceScope&) = delete;

 private:
  const char* previous_;
};

}  // namespace vardeko_lib::fakes
