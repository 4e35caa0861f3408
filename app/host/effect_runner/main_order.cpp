/*
 * Keeps the main thread's work in order through one queue of places, guarded by a mutex in a State
 * that MainOrder shares with every Fill closure. post() checks the scopes of the places still
 * waiting: it either hands the work to Post at once or queues it as a ready place. reserve()
 * queues a place that is not ready and returns a closure that fills it and then flushes. flush()
 * walks the queue from the front and posts each ready place that no earlier waiting place holds
 * up.
 */
#include "app/host/effect_runner/main_order.h"

#include <set>

namespace vardeko_lib::effect_runner {

namespace {

// The scopes of the places still waiting, in front of the one looked at.
struct Blocked {
  std::set<std::string> accounts;
  bool any_view = false;
  bool all_views = false;

  // An Account scope waits behind an earlier place for the same account or for all views. AllViews
  // waits behind any earlier place with a view scope. Nothing never waits. Example: with [Account
  // "a", not ready] waiting, Account "b" posts at once but AllViews queues.
  bool holds_up(const Scope& scope) const {
    switch (scope.kind) {
      case Scope::Kind::Nothing: return false;
      case Scope::Kind::Account: return all_views || accounts.contains(scope.account);
      case Scope::Kind::AllViews: return any_view;
    }
    return false;
  }
  void add(const Scope& scope) {
    switch (scope.kind) {
      case Scope::Kind::Nothing: break;
      case Scope::Kind::Account:
        accounts.insert(scope.account);
        // An account place also holds up later AllViews work, so a "show all" cannot overtake a
        // creation.
        any_view = true;
        break;
      case Scope::Kind::AllViews:
        all_views = true;
        any_view = true;
        break;
    }
  }
};

}  // namespace

MainOrder::MainOrder(Post post) : state_(std::make_shared<State>()) {
  state_->post = std::move(post);
}

// Setting closed makes any later Fill return without posting. The State outlives this object
// through the shared_ptr each Fill holds.
MainOrder::~MainOrder() {
  std::lock_guard lock(state_->mutex);
  state_->closed = true;
  state_->waiting.clear();
}

void MainOrder::State::flush() {
  Blocked blocked;
  for (auto it = waiting.begin(); it != waiting.end();) {
    Place& place = **it;
    // Example: [A not ready, A ready, B ready] posts only B; the second A waits behind the first.
    if (place.ready && !blocked.holds_up(place.scope)) {
      post(std::move(place.work), std::move(place.on_lost));
      it = waiting.erase(it);
    } else {
      // A place that stays, ready or not, adds its scope, so later places keep their order behind
      // it.
      blocked.add(place.scope);
      ++it;
    }
  }
}

void MainOrder::post(Work work, Work on_lost, Scope scope) {
  std::lock_guard lock(state_->mutex);
  Blocked blocked;
  // Every waiting place counts here, ready or not, because a ready place still queued has been
  // held back itself.
  for (const auto& place : state_->waiting) blocked.add(place->scope);
  if (!blocked.holds_up(scope)) {
    // Post runs under the mutex, so it must not block on the main thread or re-enter MainOrder.
    state_->post(std::move(work), std::move(on_lost));
    return;
  }
  state_->waiting.push_back(
      std::make_shared<Place>(std::move(work), std::move(on_lost), std::move(scope), true));
}

MainOrder::Fill MainOrder::reserve(std::string account) {
  auto place = std::make_shared<Place>();
  place->scope = Scope::account_view(std::move(account));
  {
    std::lock_guard lock(state_->mutex);
    state_->waiting.push_back(place);
  }
  return [state = state_, place](Work work, Work on_lost) {
    std::lock_guard lock(state->mutex);
    // A second call, or a call after destruction, does nothing; the work passed in is dropped
    // without running on_lost.
    if (state->closed || place->ready) return;
    place->work = std::move(work);
    place->on_lost = std::move(on_lost);
    place->ready = true;
    // Filling this place may release it and every place queued behind it that it held up.
    state->flush();
  };
}

}  // namespace vardeko_lib::effect_runner
