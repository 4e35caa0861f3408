#pragma once
// The main thread's work in the order the effects asked for it, also when a
// piece of it must first wait for an answer from elsewhere (a web view whose
// proxy password the keychain is still reading): work asked for later waits
// behind it, so a web view is never destroyed before it is created.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace vardeko_lib::effect_runner {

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

  // Posts now, or behind the places reserved before.
  void post(Work work, Work on_lost = {});
  // Reserves the next place for work that is not known yet.
  Fill reserve();

 private:
  struct Place {
    Work work, on_lost;
    bool ready = false;
  };
  struct State {
    std::mutex mutex;
    Post post;
    std::deque<std::shared_ptr<Place>> waiting;
    bool closed = false;
    // Posts the ready places at the front, in order. Under the mutex.
    void flush();
  };
  std::shared_ptr<State> state_;
};

}  // namespace vardeko_lib::effect_runner
