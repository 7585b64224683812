/*
 * Checks the order in which one frame's sounds leave the game and the form in which they reach the
 * audio thread. The merge tests turn lists of sequence numbers into typed queues, run them through
 * audio::for_each_cue and compare the strings a Recorder collected. The frame test does the same
 * with a whole GameSounds. The last test sends a frame through a channel with
 * audio::send_game_sounds and unpacks the requests on the receiving end.
 */
#include "audio/game_sounds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace loam {
namespace {

using ::testing::ElementsAre;

// Records each record as "<request>:<sequence or position>".
class Recorder final : public GameSoundVisitor {
 public:
  std::vector<std::string> sent;

  // Effects and sound events both arrive as SoundRecord, so the category is the one thing that
  // separates them here. A test must set Neutral on its effects; a record left at its default
  // category is written as 8.
  void visit(const SoundRecord& s) override { add(s.category == PositionedSoundCategory::Neutral ? "9e" : "8", s.x); }
  void visit(const ButtonSound& r) override { add("2", r.sequence); }
  void visit(const LeverSound& r) override { add("3", r.sequence); }
  void visit(const ChestSound& r) override { add("4", r.sequence); }
  void visit(const ContainerOpenSound& r) override { add("5", r.sequence); }
  void visit(const ItemUseSound& r) override { add("6", r.sequence); }
  void visit(const LodestoneSound& r) override { add("7", r.sequence); }
  void visit(const PositionSound& r) override { add("9", r.record.x); }
  void visit(const ExtinguishRecord& r) override { add("10", r.x); }

 private:
  // Overload for sequence numbers, printed as integers because a double could not hold UINT64_MAX
  // exactly.
  void add(const char* request, std::uint64_t sequence) {
    sent.push_back(std::string(request) + ":" + std::to_string(sequence));
  }
  // Drops the fraction, since std::to_string on a double would write 4 as 4.000000 and the
  // expected strings would not match.
  void add(const char* request, double position) {
    sent.push_back(std::string(request) + ":" + std::to_string(static_cast<int>(position)));
  }
};

// Cue queues given as sequence numbers, in the merge order.
struct Cues {
  std::vector<ButtonSound> buttons;
  std::vector<LeverSound> levers;
  std::vector<ChestSound> chests;
  std::vector<ContainerOpenSound> container_opens;
  std::vector<ItemUseSound> item_uses;
  std::vector<LodestoneSound> lodestones;
};

// The index in numbers is the queue's place in the table, and the Recorder writes index + 2 as the
// label: numbers[3] becomes container opens, written as 5. Fields other than sequence keep their
// defaults.
Cues cues_of(const std::array<std::vector<std::uint64_t>, 6>& numbers) {
  Cues q;
  for (std::uint64_t s : numbers[0]) q.buttons.push_back({.sequence = s});
  for (std::uint64_t s : numbers[1]) q.levers.push_back({.sequence = s});
  for (std::uint64_t s : numbers[2]) q.chests.push_back({.sequence = s});
  for (std::uint64_t s : numbers[3]) q.container_opens.push_back({.sequence = s});
  for (std::uint64_t s : numbers[4]) q.item_uses.push_back({.sequence = s});
  for (std::uint64_t s : numbers[5]) q.lodestones.push_back({.sequence = s});
  return q;
}

std::vector<std::string> merged(const std::array<std::vector<std::uint64_t>, 6>& numbers) {
  const Cues q = cues_of(numbers);
  Recorder recorder;
  audio::for_each_cue(q.buttons, q.levers, q.chests, q.container_opens, q.item_uses, q.lodestones, recorder);
  return recorder.sent;
}

TEST(GameSounds, CuesGoOutBySequenceNumberWithTiesInTableOrder) {
  // 7 in the lever queue, 5 in the container queue: 5 first.
  EXPECT_THAT(merged({{{}, {7}, {}, {5}, {}, {}}}), ElementsAre("5:5", "3:7"));
  // One 3 in every queue: buttons, levers, chests, container opens, item uses, lodestones.
  EXPECT_THAT(merged({{{3}, {3}, {3}, {3}, {3}, {3}}}), ElementsAre("2:3", "3:3", "4:3", "5:3", "6:3", "7:3"));
  // A run in one queue ends where another queue's head ties with it and comes first.
  EXPECT_THAT(merged({{{4}, {1, 2, 4, 5}, {}, {}, {}, {}}}), ElementsAre("3:1", "3:2", "2:4", "3:4", "3:5"));
  // The largest number is an ordinary one; an emptied queue never wins.
  EXPECT_THAT(merged({{{UINT64_MAX}, {}, {}, {}, {}, {0}}}), ElementsAre("7:0", "2:" + std::to_string(UINT64_MAX)));
}

TEST(GameSounds, InterleavedQueuesComeOutInTheGamesOrder) {
  // Numbers dealt over the six queues by a fixed pattern, with repeats across queues.
  std::array<std::vector<std::uint64_t>, 6> numbers;
  std::vector<std::tuple<std::uint64_t, std::size_t>> expected;
  std::uint64_t s = 0;
  for (std::size_t i = 0; i < 300; ++i) {
    const std::size_t q = (i * 7 + i / 5) % 6;
    // Every fourth step reuses the number before it and so makes a tie between two queues. Step 3
    // puts 3 into queue 3 and step 4 puts 3 into queue 4, so 5:3 has to come out before 6:3.
    s += (i % 4 == 0) ? 0 : 1;
    // A queue is in the game's order, so a repeated number may only appear in another queue.
    if (!numbers[q].empty() && numbers[q].back() >= s) continue;
    numbers[q].push_back(s);
    expected.emplace_back(s, q);
  }
  // Tuples compare by number, then by queue index. That matters where a tie was added in reverse
  // queue order: step 19 adds 15 to queue 4 and step 20 adds 15 to queue 0, and sorting gives 2:15
  // and then 6:15.
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> want;
  for (const auto& [seq, q] : expected) want.push_back(std::to_string(q + 2) + ":" + std::to_string(seq));
  EXPECT_EQ(merged(numbers), want);
}

TEST(GameSounds, AFrameSendsEffectsCuesEventsPositionedAndExtinguishInThatOrder) {
  GameSounds sounds;
  // The effects are told apart from the sound events by their category here.
  sounds.effects = {SoundRecord{.category = PositionedSoundCategory::Neutral, .x = 1},
                    SoundRecord{.category = PositionedSoundCategory::Neutral, .x = 2}};
  sounds.item_uses = {{.sequence = 9}};
  sounds.chests = {{.sequence = 8}};
  sounds.sound_events = {SoundRecord{.x = 3}};
  sounds.positioned = {PositionSound{.record = {.x = 4}}};
  sounds.extinguish = {ExtinguishRecord{.x = 5}};
  Recorder recorder;
  audio::for_each_game_sound(sounds, recorder);
  EXPECT_THAT(recorder.sent, ElementsAre("9e:1", "9e:2", "4:8", "6:9", "8:3", "9:4", "10:5"));
}

TEST(GameSounds, EachRecordReachesTheAudioThreadAsItsOwnRequestWithTheHandlesSources) {
  auto [send, receive] = unbounded_channel<AudioRequest>();
  AudioHandle handle{.requests = std::move(send)};
  handle.game_folder = "game";
  GameSounds sounds;
  sounds.effects = {SoundRecord{.sound = SoundText::fixed("block.fire.extinguish"), .volume = 0.5f, .x = 1}};
  // Sequence 2 here and 1 on the lever make the lever leave first, against table order, so the
  // button ends up at requests[2].
  sounds.buttons = {{.block_id = "voxelmoor:oak_button", .sequence = 2, .position = {4, 5, 6}, .pressed = 1}};
  sounds.levers = {{.sequence = 1, .powered = 0}};
  sounds.chests = {{.sequence = 3, .kind = 1}};
  sounds.container_opens = {{.sequence = 4}};
  sounds.item_uses = {{.sequence = 5, .kind = 7}};
  sounds.lodestones = {{.sequence = 6}};
  sounds.sound_events = {SoundRecord{
      .sound = SoundText::owned("entity.item.pickup"), .category = PositionedSoundCategory::Ambient, .z = 3}};
  sounds.positioned = {PositionSound{.source = PositionSource::Entities, .record = {.x = 7}}};
  sounds.extinguish = {ExtinguishRecord{.y = 8}};
  audio::send_game_sounds(handle, sounds);

  std::vector<std::uint8_t> kinds;
  std::vector<AudioRequest> requests;
  // try_recv gives nothing once the queue is empty, so the loop ends even though handle still owns
  // the sending side. The kind is read before the request is moved away.
  while (auto request = receive.try_recv()) {
    EXPECT_EQ(request->context.game_folder, "game");
    kinds.push_back(request->kind());
    requests.push_back(std::move(*request));
  }
  // These numbers are AudioRequest kinds and differ from the Recorder's labels: both SoundRecords
  // arrive as 9, and the PositionSound from Entities arrives as 8 with a Pickup payload.
  EXPECT_THAT(kinds, ElementsAre(9, 3, 2, 4, 5, 6, 7, 9, 8, 10));
  ASSERT_EQ(requests.size(), 10u);
  const auto& effect = std::get<AudioRequest::PositionedSound>(requests[0].payload);
  EXPECT_EQ(effect.event, "block.fire.extinguish");
  EXPECT_EQ(effect.volume, 0.5f);
  const auto& button = std::get<AudioRequest::ButtonClick>(requests[2].payload);
  EXPECT_EQ(button.block_id, "voxelmoor:oak_button");
  EXPECT_EQ(button.y, 5);
  EXPECT_TRUE(button.powered);
  EXPECT_TRUE(std::get<AudioRequest::ChestLid>(requests[3].payload).open);
  EXPECT_EQ(std::get<AudioRequest::FluidCue>(requests[5].payload).cue, 7);
  const auto& event = std::get<AudioRequest::PositionedSound>(requests[7].payload);
  EXPECT_EQ(event.event, "entity.item.pickup");
  EXPECT_EQ(event.category, PositionedSoundCategory::Ambient);
  EXPECT_EQ(event.z, 3);
  EXPECT_TRUE(std::get<AudioRequest::Pickup>(requests[8].payload).experience_orb);
  EXPECT_EQ(std::get<AudioRequest::ExtinguishFire>(requests[9].payload).y, 8);

  // Without audio nothing is offered.
  AudioHandle silent;
  // The same filled frame as above, now with a handle that was never given a sender. The call only
  // has to return.
  audio::send_game_sounds(silent, sounds);
}

}  // namespace
}  // namespace loam
