/*
 * Checks how a listener chooses one vibration, lets it travel and hands it over. An offer first
 * lands in the selector as a candidate, a travel_tick of a later tick starts it with a delay taken
 * from its distance, and further calls count that down until it arrives. The remaining tests cover
 * comparison of listeners and reading an entity id from saved data.
 */
#include "session/residency/vibrations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace loam {
namespace {

Vibration vibrations_at(float distance, std::string event = "voxelmoor:step") {
  Vibration v;
  v.game_event = std::move(event);
  v.pos = {1.5, 64.0, -2.5};
  v.distance = distance;
  return v;
}

// Entries are kept as given, including a repeated name, which the duplicate field case below
// depends on.
NbtTag compound(std::vector<std::pair<std::string, NbtTag>> entries) {
  NbtCompound c;
  for (auto& [name, value] : entries) c.entries.push_back(NbtEntry{tarn::from_str(name), std::move(value)});
  return NbtTag(std::move(c));
}

TEST(VibrationSelector, KeepsTheClosestThenTheHigherFrequency) {
  VibrationListener listener;
  listener.offer(vibrations_at(3.0f), 10);
  listener.offer(vibrations_at(2.5f), 10);
  EXPECT_EQ(listener.selector.event->distance, 2.5f);
  EXPECT_EQ(listener.selector.tick, 10);
  // Distance decides first: 2.75 loses to 2.5 whatever the event is. The event only matters
  // between equal distances, as with the two at 4.0 below.
  listener.offer(vibrations_at(2.75f, "voxelmoor:explode"), 10);
  EXPECT_EQ(listener.selector.event->game_event, "voxelmoor:step");

  VibrationSelector step_first;
  step_first.add_candidate(vibrations_at(4.0f), 3);
  step_first.add_candidate(vibrations_at(4.0f, "voxelmoor:block_place"), 3);
  EXPECT_EQ(step_first.event->game_event, "voxelmoor:block_place");
  step_first.add_candidate(vibrations_at(4.0f), 3);
  EXPECT_EQ(step_first.event->game_event, "voxelmoor:block_place");

  // On a full tie the first stays; 0.0 and -0.0 tie.
  VibrationSelector tie;
  Vibration first = vibrations_at(0.0f);
  // Only the first candidate carries a source, which shows afterwards which of the two stayed.
  first.source = VibrationEntityId{1, 2, 3, 4};
  tie.add_candidate(first, 3);
  tie.add_candidate(vibrations_at(-0.0f), 3);
  EXPECT_EQ(tie.event->source, first.source);
}

TEST(VibrationSelector, ACandidateOfAnEarlierTickWaits) {
  VibrationListener listener;
  listener.offer(vibrations_at(5.0f), 10);
  // Much closer, but of a later tick. Candidates compete only within one tick, so the one from
  // tick 10 is kept.
  listener.offer(vibrations_at(1.0f, "voxelmoor:explode"), 11);
  EXPECT_EQ(listener.selector.event->distance, 5.0f);
  EXPECT_EQ(listener.selector.tick, 10);
}

TEST(VibrationListener, AcceptsOnlyFiniteNonNegativeDistances) {
  // The smallest negative number is refused while -0.0 below is accepted, since it compares equal
  // to zero.
  const float kRefused[] = {-std::numeric_limits<float>::denorm_min(), -1.0f, std::nanf(""),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  for (const float d : kRefused) {
    VibrationListener listener;
    listener.offer(vibrations_at(d), 1);
    EXPECT_FALSE(listener.selector.event) << d;
  }
  for (const float d : {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), 7.0f}) {
    VibrationListener listener;
    // Accepted distances go through offer_if_idle and refused ones through offer, so both entry
    // points are covered.
    listener.offer_if_idle(vibrations_at(d), 1);
    EXPECT_TRUE(listener.selector.event) << d;
  }
}

TEST(VibrationListener, ACloseVibrationStartsAndArrivesInOneStep) {
  VibrationListener listener;
  listener.offer(vibrations_at(0.7f), 10);
  // A candidate cannot start in the tick it was offered, as others may still beat it until that
  // tick is over.
  EXPECT_FALSE(listener.travel_tick(10, true));
  EXPECT_FALSE(listener.event);
  // The distance 0.7 gives a delay of 0, so the vibration starts and arrives within the same call.
  const auto arrived = listener.travel_tick(11, true);
  ASSERT_TRUE(arrived);
  EXPECT_EQ(arrived->game_event, "voxelmoor:step");
  EXPECT_FALSE(listener.event || listener.selector.event);
  // Taking the candidate clears the event but leaves its tick behind.
  EXPECT_EQ(listener.selector.tick, 10);
  EXPECT_EQ(listener.event_delay, 0);
}

TEST(VibrationListener, DelayIsTheWholeDistanceCountedDownPerStep) {
  VibrationListener listener;
  listener.offer(vibrations_at(5.9f), 10);
  EXPECT_FALSE(listener.travel_tick(11, true));
  // The fraction of 5.9 is dropped, giving 5, and the starting step already counts one down. Ticks
  // 12 to 14 bring the delay to 1 and tick 15 delivers.
  EXPECT_EQ(listener.event_delay, 4);
  for (int step = 1; step <= 3; ++step) EXPECT_FALSE(listener.travel_tick(11 + step, true)) << step;
  EXPECT_TRUE(listener.travel_tick(15, true));

  VibrationListener far;
  far.offer(vibrations_at(3.0e9f), 1);
  far.travel_tick(2, true);
  // A distance beyond the 32-bit range is clamped to the largest delay before the first step is
  // taken off.
  EXPECT_EQ(far.event_delay, std::numeric_limits<std::int32_t>::max() - 1);
}

TEST(VibrationListener, RefusedDeliveryKeepsTheVibrationAtZero) {
  VibrationListener listener;
  listener.offer(vibrations_at(1.0f), 1);
  // The delay of 1 is used up at once, but with delivery refused the vibration is held and retried
  // on each later call instead of being dropped.
  EXPECT_FALSE(listener.travel_tick(2, false));
  EXPECT_TRUE(listener.event);
  EXPECT_EQ(listener.event_delay, 0);
  EXPECT_FALSE(listener.travel_tick(3, false));
  EXPECT_TRUE(listener.travel_tick(4, true));
}

TEST(VibrationListener, OnlyOfferKeepsACandidateWhileOneTravels) {
  VibrationListener listener;
  listener.offer(vibrations_at(2.5f), 1);
  EXPECT_FALSE(listener.travel_tick(2, true));
  ASSERT_TRUE(listener.event);
  // The delay is 1 and the first vibration is still under way, so offer_if_idle discards even a
  // closer one, while offer stores it as the next candidate.
  listener.offer_if_idle(vibrations_at(1.0f), 2);
  EXPECT_FALSE(listener.selector.event);
  listener.offer(vibrations_at(1.5f, "voxelmoor:eat"), 2);
  ASSERT_TRUE(listener.selector.event);
  const auto first = listener.travel_tick(3, true);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->game_event, "voxelmoor:step");
  // The step that delivers does not also start the waiting candidate; that happens in the next
  // call, where 1.5 gives a delay of 1 and arrives immediately.
  EXPECT_TRUE(listener.selector.event);
  const auto second = listener.travel_tick(4, true);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->game_event, "voxelmoor:eat");
}

TEST(VibrationListener, EqualityComparesNumbersAsNumbers) {
  VibrationListener a;
  a.offer(vibrations_at(0.0f), 4);
  VibrationListener b = a.clone();
  // The two zeros differ in their bits but are equal as numbers, so a bytewise comparison would
  // fail here.
  b.selector.event->distance = -0.0f;
  EXPECT_TRUE(a.eq(b));
  b.selector.event->source = VibrationEntityId{0, 0, 0, 1};
  EXPECT_FALSE(a.eq(b));
  VibrationListener empty_a;
  VibrationListener empty_b;
  // Without a candidate the tick is a mere leftover and must not make two idle listeners differ.
  empty_b.selector.tick = 9;
  EXPECT_TRUE(empty_a.eq(empty_b));
}

TEST(VibrationEntityId, ReadsFourIntsAndNamesTheField) {
  const auto read = read_vibration_entity_id(compound({{"source", NbtTag(NbtIntArray{1, -2, 3, 4})}}), "source");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (VibrationEntityId{1, -2, 3, 4}));
  // A missing field is no error: the read succeeds and holds no id.
  EXPECT_EQ(*read_vibration_entity_id(compound({}), "projectile_owner"), std::nullopt);

  // The same four numbers as a list are refused, because only an int array is accepted.
  NbtList ints{TagId::Int,
               {NbtTag(std::int32_t{1}), NbtTag(std::int32_t{2}), NbtTag(std::int32_t{3}), NbtTag(std::int32_t{4})}};
  const struct {
    NbtTag saved;
    std::string field;
    std::string message;
  } kCases[] = {
      {compound({{"source", NbtTag(NbtIntArray{1, 2, 3})}}), "source", "invalid vibration source"},
      {compound({{"source", NbtTag(ints)}}), "source", "invalid vibration source"},
      {compound({{"source", NbtTag(tarn::from_str("1,2,3,4"))}}), "source", "invalid vibration source"},
      {compound({{"projectile_owner", NbtTag(NbtIntArray{1, 2, 3, 4, 5})}}), "projectile_owner",
       "invalid vibration projectile_owner"},
      {compound({{"source", NbtTag(NbtIntArray{1, 2, 3, 4})}, {"source", NbtTag(NbtIntArray{1, 2, 3, 4})}}), "source",
       "duplicate field source"},
      {NbtTag(std::int32_t{3}), "source", "expected a compound for source"},
  };
  for (const auto& c : kCases) {
    const auto result = read_vibration_entity_id(c.saved, c.field);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error().to_string(), c.message);
  }
}

}  // namespace
}  // namespace loam
