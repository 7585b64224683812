/*
 * Recognises a /gamemode line by exact, case-sensitive word matches, with @s as the sole accepted
 * target.
 */
#include "session/game/state/gamemode_command.h"

#include <array>
#include <vector>

#include "session/game/state/command.h"

namespace loam::gamemode_command {

namespace {

// The index is cast to GameMode, so the order must follow the enum's values: "creative" yields 1.
constexpr std::array<std::string_view, 4> kModes = {"survival", "creative", "adventure", "spectator"};

}  // namespace

std::optional<GameMode> parse(std::string_view line) {
  const std::vector<std::string_view> words = command::split_words(line);
  const bool shape = words.size() == 2 || (words.size() == 3 && words[2] == "@s");
  if (!shape || words[0] != "/gamemode") return std::nullopt;
  for (std::size_t i = 0; i < kModes.size(); ++i) {
    if (words[1] == kModes[i]) return static_cast<GameMode>(i);
  }
  return std::nullopt;
}

}  // namespace loam::gamemode_command
