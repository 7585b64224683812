#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/shared.h"
#include "session/entities/chat_entry.h"

namespace loam {

// The text the game writes for the player and for whoever looks into a run.
struct GameMessages {
  Shared<std::vector<ChatEntry>> command_feedback = Shared<std::vector<ChatEntry>>::make();
  std::vector<std::string> status;
  std::vector<std::string> diagnostics;
  std::vector<std::string> warnings;
};

// The diagnostics written since the last call, for whoever reports them.
inline std::vector<std::string> take_diagnostics(GameMessages& messages) {
  return std::exchange(messages.diagnostics, {});
}

}  // namespace loam
