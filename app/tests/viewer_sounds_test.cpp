#include "app/viewer_sounds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace loam {
namespace {

using ::testing::ElementsAre;

// Records each request as "<request>:<sequence or position>".
class RecordingSink final : public ViewerSoundSink {
 public:
  std::vector<std::string> sent;

  void send_effect_sound(const SoundRecord& s) override { add("9e", s.x); }
  void send_button_sound(const ButtonSound& r) override { add("2", r.sequence); }
  void send_lever_sound(const LeverSound& r) override { add("3", r.sequence); }
  void send_chest_sound(const ChestSound& r) override { add("4", r.sequence); }
  void send_container_open_sound(const ContainerOpenSound& r) override { add("5", r.sequence); }
  void send_item_use_sound(const ItemUseSound& r) override { add("6", r.sequence); }
  void send_lodestone_sound(const LodestoneSound& r) override { add("7", r.sequence); }
  void send_sound_event(const SoundRecord& r) override { add("8", r.x); }
  void send_position_sound(const PositionSound& r) override { add("9", r.record.x); }
  void send_extinguish_sound(const ExtinguishRecord& r) override { add("10", r.x); }

 private:
  void add(const char* request, std::uint64_t sequence) {
    sent.push_back(std::string(request) + ":" + std::to_string(sequence));
  }
  void add(const char* request, double position) {
    sent.push_back(std::string(request) + ":" + std::to_string(static_cast<int>(position)));
  }
};

// Cue queues given as sequence numbers, in the merge order d, b, a, e, c, f.
struct Cues {
  std::vector<ButtonSound> d;
  std::vector<LeverSound> b;
  std::vector<ChestSound> a;
  std::vector<ContainerOpenSound> e;
  std::vector<ItemUseSound> c;
  std::vector<LodestoneSound> f;
};

Cues cues_of(const std::array<std::vector<std::uint64_t>, 6>& numbers) {
  Cues q;
  for (std::uint64_t s : numbers[0]) q.d.push_back({.sequence = s});
  for (std::uint64_t s : numbers[1]) q.b.push_back({.sequence = s});
  for (std::uint64_t s : numbers[2]) q.a.push_back({.sequence = s});
  for (std::uint64_t s : numbers[3]) q.e.push_back({.sequence = s});
  for (std::uint64_t s : numbers[4]) q.c.push_back({.sequence = s});
  for (std::uint64_t s : numbers[5]) q.f.push_back({.sequence = s});
  return q;
}

std::vector<std::string> merged(const std::array<std::vector<std::uint64_t>, 6>& numbers) {
  const Cues q = cues_of(numbers);
  RecordingSink sink;
  viewer_sounds::send_cues(q.d, q.b, q.a, q.e, q.c, q.f, sink);
  return sink.sent;
}

TEST(ViewerSounds, CuesGoOutBySequenceNumberWithTiesInTableOrder) {
  // 7 in the lever queue, 5 in the container queue: 5 first.
  EXPECT_THAT(merged({{{}, {7}, {}, {5}, {}, {}}}), ElementsAre("5:5", "3:7"));
  // One 3 in every queue: d, b, a, e, c, f.
  EXPECT_THAT(merged({{{3}, {3}, {3}, {3}, {3}, {3}}}), ElementsAre("2:3", "3:3", "4:3", "5:3", "6:3", "7:3"));
  // A run in one queue ends where another queue's head ties with it and comes first.
  EXPECT_THAT(merged({{{4}, {1, 2, 4, 5}, {}, {}, {}, {}}}), ElementsAre("3:1", "3:2", "2:4", "3:4", "3:5"));
  // The largest number is an ordinary one; an emptied queue never wins.
  EXPECT_THAT(merged({{{UINT64_MAX}, {}, {}, {}, {}, {0}}}), ElementsAre("7:0", "2:" + std::to_string(UINT64_MAX)));
}

TEST(ViewerSounds, InterleavedQueuesComeOutInTheGamesOrder) {
  // Numbers dealt over the six queues by a fixed pattern, with repeats across queues.
  std::array<std::vector<std::uint64_t>, 6> numbers;
  std::vector<std::tuple<std::uint64_t, std::size_t>> expected;
  std::uint64_t s = 0;
  for (std::size_t i = 0; i < 300; ++i) {
    const std::size_t q = (i * 7 + i / 5) % 6;
    s += (i % 4 == 0) ? 0 : 1;
    // A queue is in the game's order, so a repeated number may only appear in another queue.
    if (!numbers[q].empty() && numbers[q].back() >= s) continue;
    numbers[q].push_back(s);
    expected.emplace_back(s, q);
  }
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> want;
  for (const auto& [seq, q] : expected) want.push_back(std::to_string(q + 2) + ":" + std::to_string(seq));
  EXPECT_EQ(merged(numbers), want);
}

TEST(ViewerSounds, AFrameSendsEffectsCuesEventsPositionedAndExtinguishInThatOrder) {
  FrameSounds sounds;
  sounds.effects = {SoundRecord{.x = 1}, SoundRecord{.x = 2}};
  sounds.ring_c = {{.sequence = 9}};
  sounds.ring_a = {{.sequence = 8}};
  sounds.ring_g = {SoundRecord{.x = 3}};
  sounds.positioned = {PositionSound{.record = {.x = 4}}};
  sounds.extinguish = {ExtinguishRecord{.x = 5}};
  RecordingSink sink;
  viewer_sounds::send_frame_sounds(sounds, sink);
  EXPECT_THAT(sink.sent, ElementsAre("9e:1", "9e:2", "4:8", "6:9", "8:3", "9:4", "10:5"));
}

}  // namespace
}  // namespace loam
