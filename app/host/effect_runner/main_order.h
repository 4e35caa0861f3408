#pragma once
// The main thread's work in the order the effects asked for it, also when a
// piece of it must first wait for an answer from elsewhere (a web view whose
// proxy password the keychain is still reading): work on the same web view,
// or on every web view, waits behind it, so a web view is never shown,
// moved or destroyed before it is created. Work that touches no web view
// (the tray, the badge) does not wait.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vardeko_lib::effect_runner {

// What a piece of main-thread work touches.
struct Scope {
  enum class Kind { Nothing, Account, AllViews };
  Kind kind = Kind::Nothing;
  std::string account;  // Kind::Account

  static Scope nothing() { return {}; }
  static Scope account_view(std::string id) { return {Kind::Account, std::move(id)}; }
  static Scope all_views() { return {Kind::AllViews, {}}; }
};

class MainOrder {
 public:
  using Work = std::function<void()>;
  // Hands work to the main thread; `on_lost` runs when it cannot. Must
  // never wait for the main thread.
  using Post = std::function<void(Work work, Work on_lost)>;
  // Fills a reserved place; callable once, from any thread, also after the
  // MainOrder itself is gone.
  using Fill = std::function<void(Work work, Work on_lost)>;

  explicit MainOrder(Post post);
  // Places filled later (the keychain may answer at exit) are dropped: the
  // main thread they would go to may be gone by then.
  ~MainOrder();
  MainOrder(const MainOrder&) = delete;
  MainOrder& operator=(const MainOrder&) = delete;

  // Posts now, or behind the earlier places it must follow.
  void post(Work work, Work on_lost, Scope scope);
  // Reserves the next place for one account's web view, for work that is not
  // known yet.
  Fill reserve(std::string account);

 private:
  struct Place {
    Work work, on_lost;
    Scope scope;
    bool ready = false;
  };
  struct State {
    std::mutex mutex;
    Post post;
    std::deque<std::shared_ptr<Place>> waiting;
    bool closed = false;
    // Posts every ready place that follows no place still waiting. Under
    // the mutex.
    void flush();
  };
  std::shared_ptr<State> state_;
};

}  // namespace vardeko_lib::effect_runner
