/*
 * Checks that appending command feedback caps the log at 100 entries, dropping the oldest.
 */
#include "session/entities/chat_entry.h"

#include <gtest/gtest.h>

#include <vector>

namespace loam {
namespace {

ChatEntry seed_feedback(std::int64_t seed) {
  ChatEntry entry;
  entry.kind = ChatKind::Seed;
  entry.number = seed;
  return entry;
}

TEST(AppendCommandFeedback, KeepsTheLastHundredAndNeverTouchesAHeldLog) {
  Shared<std::vector<ChatEntry>> log = Shared<std::vector<ChatEntry>>::make();
  // Shares the log's empty vector. Appending has to write to a copy, or this handle would see the
  // new entries too.
  const Shared<std::vector<ChatEntry>> held = log;
  for (int i = 0; i < 150; ++i) append_command_feedback(log, seed_feedback(i), 1000 + i);
  ASSERT_EQ(log->size(), 100u);
  EXPECT_EQ(log->front().number, 50);
  EXPECT_EQ(log->front().stamp, 1050u);
  EXPECT_EQ(log->back().number, 149);
  EXPECT_TRUE(held->empty());
}

}  // namespace
}  // namespace loam
