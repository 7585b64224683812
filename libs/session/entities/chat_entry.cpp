/*
 * Adds chat entries to a bounded, shared log by replacing it.
 */
#include "session/entities/chat_entry.h"

#include <utility>

namespace loam {

void append_command_feedback(Shared<std::vector<ChatEntry>>& log, ChatEntry entry, std::uint64_t tick) {
  std::vector<ChatEntry> copy = log ? *log : std::vector<ChatEntry>{};
  // At 100 entries this removes one, leaving 99 and room for the new one.
  if (copy.size() >= kCommandFeedbackBound) copy.erase(copy.begin(), copy.end() - (kCommandFeedbackBound - 1));
  entry.stamp = tick;
  copy.push_back(std::move(entry));
  log = Shared<std::vector<ChatEntry>>::make(std::move(copy));
}

}  // namespace loam
