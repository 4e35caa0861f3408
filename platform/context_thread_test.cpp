/*
 * Tests AnswerGate on its own, with no context thread. One test checks that an answer passes while
 * the gate is open and is refused once it is closed. The other holds an answer inside pass on a
 * second thread. It checks that close waits when the answer is released within the deadline, and
 * that close gives up and returns false when it is not.
 */
#include "platform/context_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace vardeko_platform {
namespace {

using namespace std::chrono_literals;

std::chrono::steady_clock::time_point in(std::chrono::milliseconds span) {
  return std::chrono::steady_clock::now() + span;
}

TEST(AnswerGate, NothingPassesOnceClosed) {
  AnswerGate gate;
  int ran = 0;
  EXPECT_TRUE(gate.pass([&] { ++ran; }));
  EXPECT_TRUE(gate.close(in(0ms)));
  EXPECT_FALSE(gate.pass([&] { ++ran; }));
  EXPECT_EQ(ran, 1);
}

// Closing waits for the answer being handed over, never beyond its deadline:
// one that hangs is left, and the caller is told.
TEST(AnswerGate, ClosingWaitsForARunningAnswerUpToItsDeadline) {
  for (bool hangs : {false, true}) {
    AnswerGate gate;
    std::promise<void> entered, release;
    std::atomic<bool> finished = false;
    std::thread answering([&] {
      gate.pass([&] {
        entered.set_value();
        release.get_future().wait();
        finished = true;
      });
    });
    entered.get_future().wait();
    std::thread releasing;
    if (!hangs) {
      releasing = std::thread([&] {
        std::this_thread::sleep_for(50ms);
        release.set_value();
      });
    }
    // When the answer is released after 50 ms, the 20 s deadline is far off, so close must see it
    // finish; when it hangs, 100 ms run out first and close must return false with the answer
    // still inside.
    const bool closed = gate.close(in(hangs ? 100ms : 20s));
    EXPECT_EQ(closed, !hangs);
    EXPECT_EQ(finished.load(), !hangs);
    EXPECT_FALSE(gate.pass([] {}));
    if (hangs) release.set_value();
    answering.join();
    if (releasing.joinable()) releasing.join();
  }
}

}  // namespace
}  // namespace vardeko_platform
