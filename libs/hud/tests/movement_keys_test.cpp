/*
 * Feeds held movement keys to push_movement_inputs and reads back what reaches the sink. Each push
 * must give Movement, KeyStates and Sneak in that order, even with no key held.
 */
#include "hud/movement_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace loam {
namespace {

struct RecordingSink final : PlayerInputSink {
  std::vector<PlayerInput> inputs;
  void push_input(PlayerInput input) override { inputs.push_back(std::move(input)); }
};

TEST(MovementInputs, ThreeRecordsEveryTimeWithAxes) {
  struct Case {
    MovementKeys keys;
    float forward, sideways;
  };
  // Opposite keys cancel out, so forward with back gives 0. Forward and right are positive, so
  // back with left gives -1 on both axes.
  const Case cases[] = {
      {{.forward = 1, .back = 1}, 0.0f, 0.0f},
      {{.right = 1}, 0.0f, 1.0f},
      {{.back = 1, .left = 1}, -1.0f, -1.0f},
      {{}, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    push_movement_inputs(c.keys, sink);
    ASSERT_EQ(sink.inputs.size(), 3u);
    const auto* movement = sink.inputs[0].get<input::Movement>();
    ASSERT_NE(movement, nullptr);
    EXPECT_EQ(movement->forward, c.forward);
    EXPECT_EQ(movement->sideways, c.sideways);
    ASSERT_NE(sink.inputs[1].get<input::KeyStates>(), nullptr);
    ASSERT_NE(sink.inputs[2].get<input::Sneak>(), nullptr);
  }
  RecordingSink sink;
  // Jump travels in the first record, sprint and backward in the second, and sneak in the third.
  push_movement_inputs({.back = 1, .jump = 1, .sprint = 1, .sneak = 1}, sink);
  EXPECT_EQ(sink.inputs[0].get<input::Movement>()->jump, 1);
  EXPECT_EQ(sink.inputs[1].get<input::KeyStates>()->sprint, 1);
  EXPECT_EQ(sink.inputs[1].get<input::KeyStates>()->backward, 1);
  EXPECT_EQ(sink.inputs[2].get<input::Sneak>()->sneak, 1);
}

}  // namespace
}  // namespace loam
