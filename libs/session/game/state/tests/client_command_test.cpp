/*
 * Converts one command of each kind to a player input and checks the kind and the payload it
 * arrives with. Plain values such as the game mode and the weather are read back from the input,
 * while a time command is shared, so reference counts tell who still holds it.
 */
#include "session/game/state/client_command.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

TEST(ClientCommand, EachCommandBecomesTheInputOfItsKind) {
  const ClientCommand mode{ClientCommand::SetGameMode{GameMode::Spectator}};
  const PlayerInput mode_input = mode.to_input();
  EXPECT_EQ(mode.kind(), 0);
  ASSERT_NE(mode_input.get<input::GameMode>(), nullptr);
  EXPECT_EQ(mode_input.get<input::GameMode>()->mode, GameMode::Spectator);

  const ClientCommand weather{WeatherCommand{1, 24000, WeatherKind::Thunder}};
  const PlayerInput weather_input = weather.to_input();
  EXPECT_EQ(weather.kind(), 1);
  ASSERT_NE(weather_input.get<input::Weather>(), nullptr);
  EXPECT_EQ(weather_input.get<input::Weather>()->has_duration, 1u);
  EXPECT_EQ(weather_input.get<input::Weather>()->duration, 24000);
  EXPECT_EQ(weather_input.get<input::Weather>()->weather, WeatherKind::Thunder);

  const Shared<TimeCommand> parsed = Shared<TimeCommand>::make(*time_command::parse("/time query gametime"));
  const ClientCommand time{parsed};
  {
    const PlayerInput time_input = time.to_input();
    EXPECT_EQ(time.kind(), 2);
    EXPECT_TRUE(Shared<TimeCommand>::same(time_input.get<input::Time>()->command, parsed));
    // Three holders: parsed, the command in time and the input made from it. The input goes at the
    // end of this block, which leaves two.
    EXPECT_EQ(parsed.use_count(), 3u);
  }
  EXPECT_EQ(parsed.use_count(), 2u);

  const ClientCommand seed{ClientCommand::ShowSeed{}};
  EXPECT_EQ(seed.kind(), 3);
  EXPECT_EQ(seed.to_input().kind(), InputKind::ShowSeed);
}

}  // namespace
}  // namespace loam
