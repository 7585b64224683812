/*
 * Exercises the bounded event queues, the ring queue, the sound text type and the helpers that
 * move records between lists and queues. The queues are overfilled, drained and refilled so that
 * the tests see which records survive, in what order, and whether the storage is kept. Ownership
 * is followed in two ways: through a record type that reports its releases to a counter, and by
 * comparing text pointers. The later tests cover the serial shared by several queues, the
 * saturating tick stamp, and appending whole lists to a queue that is already full.
 */
#include "session/items/event_queues.h"

#include <gtest/gtest.h>

#include <string>

namespace loam {
namespace {

// Counts its own destructions through a shared counter, so a test sees each record released once.
struct Counted {
  int value = 0;
  int* releases = nullptr;
  Counted() = default;
  Counted(int v, int* r) : value(v), releases(r) {}
  // Without copies, one live release pointer exists per record, so the counter cannot be raised
  // twice for the same value.
  Counted(const Counted&) = delete;
  // The source gives up its pointer, so destroying a moved-from temporary adds nothing to the
  // count.
  Counted(Counted&& other) noexcept : value(other.value), releases(std::exchange(other.releases, nullptr)) {}
  // Overwriting a record ends the old one, so it is counted here before the pointer is replaced. A
  // queue that drops a record by assigning over it is thus counted just like one that destroys it.
  Counted& operator=(Counted&& other) noexcept {
    if (releases) ++*releases;
    value = other.value;
    releases = std::exchange(other.releases, nullptr);
    return *this;
  }
  ~Counted() {
    if (releases) ++*releases;
  }
};

std::string long_text(int i) { return "voxelmoor:a.sound.name.long.enough.to.live.on.the.heap." + std::to_string(i); }

TEST(BoundedQueue, AFullQueueDropsItsOldestRecordsAndReleasesEachOnce) {
  BoundedQueue<SoundRecord> queue;
  // 5000 pushes into a queue bounded at 4096 drop the first 904, so the front is the text numbered
  // 904 and the back is 4999.
  for (int i = 0; i < 5000; ++i) bounded_sound_queue::push_owned(queue, {1.0, 2.0, 3.0}, long_text(i), 1.0f, 1.0f);
  ASSERT_EQ(queue.size(), kEventQueueBound);
  EXPECT_EQ(queue.front().sound.view(), long_text(5000 - 4096));
  EXPECT_EQ(queue.back().sound.view(), long_text(4999));

  int releases = 0;
  {
    BoundedQueue<Counted> counted;
    for (int i = 0; i < 5000; ++i) counted.push(Counted(i, &releases));
    EXPECT_EQ(releases, 5000 - 4096);
    EXPECT_EQ(counted.front().value, 904);
    // Taking moves the records out, so the count must stay at 904. The list lives in this inner
    // block and releases its 4096 records when the block ends.
    const std::vector<Counted> taken = counted.take();
    EXPECT_EQ(taken.size(), 4096u);
    EXPECT_EQ(releases, 5000 - 4096);
  }
  // 904 dropped plus 4096 taken make 5000; a higher number would mean a double release, a lower
  // one a lost record.
  EXPECT_EQ(releases, 5000);
}

TEST(BoundedQueue, TakingEmptiesTheQueueAndKeepsItsBuffer) {
  BoundedQueue<BlockEffect> queue;
  for (int i = 0; i < 100; ++i) queue.push({static_cast<std::uint64_t>(i), {i, 0, 0}});
  const std::size_t capacity = queue.capacity();
  const std::vector<BlockEffect> first = queue.take();
  ASSERT_EQ(first.size(), 100u);
  EXPECT_EQ(first.front().stamp, 0u);
  EXPECT_EQ(first.back().stamp, 99u);
  // A second take finds nothing. The unchanged capacity afterwards shows that the first take did
  // not hand the queue's own buffer to the caller.
  EXPECT_TRUE(queue.take().empty());
  EXPECT_EQ(queue.capacity(), capacity);
  // Refilling to the earlier size must fit in the kept buffer without growing it.
  for (int i = 0; i < 100; ++i) queue.push({});
  EXPECT_EQ(queue.capacity(), capacity);
}

TEST(RingQueue, WrapsAndGrowsKeepingOrder) {
  RingQueue<int> ring;
  for (int i = 0; i < 10; ++i) ring.push_back(i);
  // Seven pops leave 7, 8 and 9 with the head away from the start, so the next 30 pushes bring the
  // ring to 33 records and growth must put them back in order.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(*ring.pop_front(), i);
  for (int i = 10; i < 40; ++i) ring.push_back(i);  // wraps, then grows while wrapped
  std::vector<int> expected;
  for (int i = 7; i < 40; ++i) expected.push_back(i);
  EXPECT_EQ(ring.take_all(), expected);
  // take_all leaves the ring empty, and popping an empty ring gives an empty optional.
  EXPECT_FALSE(ring.pop_front().has_value());
}

TEST(RingQueue, AQueueMovedFromIsEmptyAndTakesRecordsAgain) {
  for (const bool assign : {false, true}) {
    RingQueue<int> source;
    for (int i = 0; i < 20; ++i) source.push_back(i);
    (void)source.pop_front();  // a head away from the buffer's start
    RingQueue<int> target;
    // The target already holds a record, so assignment must replace the old content and not append
    // to it.
    target.push_back(99);
    if (assign) {
      target = std::move(source);
    } else {
      // This branch covers move construction, and the copy assignment below it also has to cope
      // with a head that is not at the start.
      RingQueue<int> moved(std::move(source));
      target = moved;
    }
    // 20 pushes less one pop leave 1 to 19, so the size is 19 and the front is 1 on both paths.
    EXPECT_EQ(target.size(), 19u) << assign;
    EXPECT_EQ(target.front(), 1) << assign;
    EXPECT_TRUE(source.empty()) << assign;  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_FALSE(source.pop_front().has_value()) << assign;
    source.push_back(7);
    // Pushing at the front of the reused ring must place 6 before 7, which needs valid head and
    // size values after the move.
    source.push_front(6);
    EXPECT_EQ(source.take_all(), (std::vector<int>{6, 7})) << assign;
  }
}

TEST(SoundText, StaticTextsAreNotCopiedAndOwnedOnesAre) {
  // Static storage matters here: a fixed text keeps the pointer it was given, so the characters
  // must outlive it.
  static constexpr std::string_view kClick = "block.sculk_sensor.clicking";
  const SoundText fixed = SoundText::fixed(kClick);
  EXPECT_FALSE(fixed.is_owned());
  EXPECT_EQ(fixed.view().data(), kClick.data());
  const SoundText owned = SoundText::owned(std::string(kClick));
  EXPECT_TRUE(owned.is_owned());
  EXPECT_EQ(owned.view(), kClick);
}

TEST(EventQueues, SerialsCountAcrossTheBlockSoundQueues) {
  EventQueues queues;
  // Each call returns the current serial and then raises it, so lever, button, lever get 0, 1, 2
  // and the counter ends at 3. The order of events in different queues can be told from these
  // numbers.
  queues.lever_sounds.push({0, queues.next_serial(), {}, 1});
  queues.button_sounds.push({"voxelmoor:stone_button", 0, queues.next_serial(), {}, 1});
  queues.lever_sounds.push({0, queues.next_serial(), {}, 0});
  EXPECT_EQ(queues.lever_sounds[0].sequence, 0u);
  EXPECT_EQ(queues.button_sounds[0].sequence, 1u);
  EXPECT_EQ(queues.lever_sounds[1].sequence, 2u);
  EXPECT_EQ(queues.event_serial, 3u);
}

TEST(EventQueues, NextTickStampSaturates) {
  EXPECT_EQ(next_tick_stamp(0), 1u);
  // A plain increment would wrap the largest value to 0 and make the newest stamp look like the
  // oldest.
  EXPECT_EQ(next_tick_stamp(UINT64_MAX), UINT64_MAX);
}

TEST(QueueTransfers, AFullQueueKeepsItsBoundWithTheNewestAtTheEnd) {
  BoundedQueue<PositionSound> queue;
  for (std::size_t i = 0; i < kEventQueueBound; ++i) queue.push({});
  std::vector<PositionRecord> own(6, PositionRecord{"a", 1, 2, 3, 1, 1});
  std::vector<PositionRecord> entities(4, PositionRecord{"b", 4, 5, 6, 1, 1});
  // Adding 6 and 4 records to a full queue pushes out the ten oldest. The first list then starts
  // ten places before the end and the second one four places before it, and both source lists are
  // left empty.
  transfer_position_records(queue, own, entities);
  EXPECT_EQ(queue.size(), kEventQueueBound);
  EXPECT_TRUE(own.empty());
  EXPECT_TRUE(entities.empty());
  EXPECT_EQ(queue[kEventQueueBound - 10].source, PositionSource::Game);
  EXPECT_EQ(queue[kEventQueueBound - 10].record.sound, "a");
  EXPECT_EQ(queue[kEventQueueBound - 4].source, PositionSource::Entities);
  EXPECT_EQ(queue.back().record.sound, "b");

  BoundedQueue<SoundRecord> sounds;
  std::vector<SoundRecord> list;
  list.push_back(SoundRecord{SoundText::owned("voxelmoor:owned"), 1, 1, PositionedSoundCategory::Player, 0, 0, 0});
  transfer_sound_records(sounds, list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(sounds.front().sound.view(), "voxelmoor:owned");
}

TEST(QueueSoundTriple, SkipsGapsAndStopsAtTheEnd) {
  BoundedQueue<SoundRecord> queue;
  using K = SoundTripleEntry::Kind;
  const std::array<SoundTripleEntry, 3> entries{
      {{K::Sound, "first", 1, 1}, {K::Absent, "", 1, 1}, {K::Sound, "third", 0.5f, 2}}};
  // The absent middle entry is passed over and the third still plays, so two records are queued,
  // both at the given position.
  queue_sound_triple(queue, {1, 2, 3}, entries);
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[1].sound.view(), "third");
  EXPECT_EQ(queue[1].x, 1.0);
  // An end entry in first place stops the walk, so the sound after it is not queued and the size
  // stays 2.
  const std::array<SoundTripleEntry, 3> ended{{{K::End, "", 1, 1}, {K::Sound, "never", 1, 1}, {K::Absent, "", 1, 1}}};
  queue_sound_triple(queue, {0, 0, 0}, ended);
  EXPECT_EQ(queue.size(), 2u);
}

}  // namespace
}  // namespace loam
