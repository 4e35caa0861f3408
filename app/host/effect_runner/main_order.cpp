#include "app/host/effect_runner/main_order.h"

namespace vardeko_lib::effect_runner {

MainOrder::MainOrder(Post post) : state_(std::make_shared<State>()) {
  state_->post = std::move(post);
}

MainOrder::~MainOrder() {
  std::lock_guard lock(state_->mutex);
  state_->closed = true;
  state_->waiting.clear();
}

void MainOrder::State::flush() {
  while (!waiting.empty() && waiting.front()->ready) {
    std::shared_ptr<Place> place = std::move(waiting.front());
    waiting.pop_front();
    post(std::move(place->work), std::move(place->on_lost));
  }
}

void MainOrder::post(Work work, Work on_lost) {
  std::lock_guard lock(state_->mutex);
  if (state_->waiting.empty()) {
    state_->post(std::move(work), std::move(on_lost));
    return;
  }
  auto place = std::make_shared<Place>(std::move(work), std::move(on_lost), true);
  state_->waiting.push_back(std::move(place));
}

MainOrder::Fill MainOrder::reserve() {
  auto place = std::make_shared<Place>();
  {
    std::lock_guard lock(state_->mutex);
    state_->waiting.push_back(place);
  }
  return [state = state_, place](Work work, Work on_lost) {
    std::lock_guard lock(state->mutex);
    if (state->closed || place->ready) return;
    place->work = std::move(work);
    place->on_lost = std::move(on_lost);
    place->ready = true;
    state->flush();
  };
}

}  // namespace vardeko_lib::effect_runner
