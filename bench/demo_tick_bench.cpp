// The demo world's tick with a player's inputs, beside the same tick with none: the difference is
// what the input phase costs the demo per tick.
#include <benchmark/benchmark.h>

#include "session/game/demo/session.h"

namespace loam {
namespace {

// A player standing on the square, looking about and changing the hotbar slot and hands each tick:
// inputs that reach the player's and the inventory's records but leave the world as it is.
void push_inputs(Session& session, bool odd) {
  session.push_input(input::Movement{.jump = 0, .forward = 0.0f, .sideways = 0.0f});
  session.push_input(input::KeyStates{.sprint = 0, .backward = 0});
  session.push_input(input::Look{.yaw_change = odd ? 0.5f : -0.5f, .pitch_change = 0.0f});
  session.push_input(input::SelectHotbarSlot{.slot = static_cast<std::uint8_t>(odd ? 1 : 0)});
  session.push_input(PlayerInput(InputKind::SwapOffhand));
  session.push_input(PlayerInput(InputKind::StopBreaking));
}

void BM_DemoTickIdle(benchmark::State& bench) {
  Session session = Session::new_demo();
  for (auto _ : bench) session.tick();
  bench.SetItemsProcessed(bench.iterations());  // items: ticks
}
BENCHMARK(BM_DemoTickIdle);

void BM_DemoTickWithInputs(benchmark::State& bench) {
  Session session = Session::new_demo();
  bool odd = false;
  for (auto _ : bench) {
    push_inputs(session, odd);
    odd = !odd;
    session.tick();
  }
  bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_DemoTickWithInputs);

}  // namespace
}  // namespace loam
