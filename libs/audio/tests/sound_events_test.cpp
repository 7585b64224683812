/*
 * Exercises the two steps that turn a sound event into a file. audio::resolve_sound_event walks an
 * event's entries and nested events, fills memos of weights and file availability and keeps the
 * bytes it read; audio::pick_weighted_sound then draws a file from those memos. Play holds the
 * memos of one such run, so resolve has to come before pick on the same object. FakeFiles supplies
 * the bytes and counts reads.
 */
#include "audio/sound_events.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>

#include "testing/result_text.h"

namespace loam {
namespace {

using testing::error_of;

// Sound files by name; a name in neither set is absent everywhere.
class FakeFiles final : public SoundFileSource {
 public:
  // Files that have to be read. Names in decoded pass without bytes, so a test can tell the two
  // routes apart by reads.
  std::map<ResourceId, Bytes> files;
  std::set<ResourceId> decoded;
  mutable int reads = 0;

  bool is_decoded(const ResourceId& file) const override { return decoded.contains(file); }
  Result<Bytes> read_sound_file(const ResourceId& file) const override {
    ++reads;
    auto found = files.find(file);
    if (found == files.end()) return fail("absent");
    return found->second;
  }
};

ResourceId id(std::string_view path) { return {"voxelmoor", std::string(path)}; }

SoundEntry file_entry(std::string_view name, std::uint32_t weight = 1, SoundNumber volume = 1.0) {
  SoundEntry entry;
  entry.name = id(name);
  entry.weight = weight;
  entry.volume = volume;
  return entry;
}

SoundEntry event_entry(std::string_view name, std::uint32_t weight = 1, SoundNumber volume = 1.0,
                       SoundNumber pitch = 1.0) {
  SoundEntry entry = file_entry(name, weight, volume);
  entry.pitch = pitch;
  entry.type = SoundType::Event;
  return entry;
}

// The memos of one play of `event`, as `play_sound` builds them.
struct Play {
  SoundWeightMemo weights;
  SoundAvailabilityMemo available;
  SoundFileStore store;
  std::vector<ResourceId> path;

  Result<std::int32_t> resolve(const SoundEventMap& events, const FakeFiles& files, std::string_view event) {
    return audio::resolve_sound_event(events, id(event), {files, store}, weights, available, path);
  }
  // The last argument is the nesting depth to start from. The result is an error, no sound, or a
  // picked one.
  Result<std::optional<PickedSound>> pick(const SoundEventMap& events, std::string_view event, Lcg48Random& random) {
    return audio::pick_weighted_sound(events, id(event), weights, available, random, 0);
  }
};

// Resolving needs the files to be readable, not decodable, so three arbitrary bytes each are
// enough.
FakeFiles files_named(std::initializer_list<std::string_view> names) {
  FakeFiles files;
  for (std::string_view name : names) files.files[id(name)] = Bytes{1, 2, 3};
  return files;
}

TEST(SoundEvents, WeightedPickFollowsTheGeneratorAndSkipsMissingFiles) {
  SoundEventMap events;
  events[id("e")].sounds = {file_entry("a", 1), file_entry("b", 2), file_entry("c", 1)};

  const FakeFiles all = files_named({"a", "b", "c"});
  Play play;
  EXPECT_EQ(play.resolve(events, all, "e").value(), 4);
  auto random = Lcg48Random::from_state(0x5DEECE66D);
  EXPECT_EQ(play.pick(events, "e", random).value()->file, id("b"));
  EXPECT_EQ(play.pick(events, "e", random).value()->file, id("c"));
  EXPECT_EQ(play.store.kept_bytes(), 9u);  // every file read once, kept for the play step

  int middle = 0;
  // b holds 2 of the 4 weight units, so about half of 10000 picks. The standard deviation is 50,
  // which leaves 300 a wide margin.
  for (int i = 0; i < 10000; ++i) middle += play.pick(events, "e", random).value()->file == id("b");
  EXPECT_NEAR(middle, 5000, 300);

  // Without the middle file the event weighs 2 and only the others come out, with no error.
  const FakeFiles two = files_named({"a", "c"});
  Play without;
  EXPECT_EQ(without.resolve(events, two, "e").value(), 2);
  EXPECT_FALSE(without.available.at(id("b")));
  for (int i = 0; i < 200; ++i) EXPECT_NE(without.pick(events, "e", random).value()->file, id("b"));
}

TEST(SoundEvents, DecodedFilesNeedNoReadAndAnswersAreMemoised) {
  SoundEventMap events;
  events[id("e")].sounds = {file_entry("a"), file_entry("a"), event_entry("inner"), event_entry("inner")};
  events[id("inner")].sounds = {file_entry("b")};
  FakeFiles files = files_named({"b"});
  // a is missing from files, so a read of it would fail and both its entries would drop out,
  // leaving 2 instead of 4.
  files.decoded.insert(id("a"));
  Play play;
  EXPECT_EQ(play.resolve(events, files, "e").value(), 4);
  EXPECT_EQ(files.reads, 1);  // "a" is decoded, "b" read once, "inner" resolved once
  EXPECT_TRUE(play.store.take(id("b")));
  EXPECT_FALSE(play.store.take(id("a")));
}

TEST(SoundEvents, NestedPickCarriesFactorsInnermostFirstAndIgnoresTheReferenceWeight) {
  SoundEventMap events;
  // The reference counts 2 for x and y, and own adds 3, for a total of 5. own should then come out
  // in 3 of 5 picks, near 3000 of 5000.
  events[id("outer")].sounds = {event_entry("inner", 1000, 0.5, 2.0), file_entry("own", 3)};
  events[id("inner")].sounds = {file_entry("x", 1, 0.8), file_entry("y", 1, std::int64_t{1})};
  events[id("inner")].sounds[0].attenuation_distance = 24;
  const FakeFiles files = files_named({"x", "y", "own"});
  Play play;
  // The reference weighs its event's total (2), not its own 1000.
  EXPECT_EQ(play.resolve(events, files, "outer").value(), 5);
  auto random = Lcg48Random::from_state(0x5DEECE66D);
  std::map<ResourceId, int> counts;
  for (int i = 0; i < 5000; ++i) {
    auto picked = play.pick(events, "outer", random).value();
    ASSERT_TRUE(picked);
    ++counts[picked->file];
    if (picked->file == id("x")) {
      // x's own 0.8 stands before the 0.5 of the reference to inner; the pitches 1.0 and 2.0
      // follow the same order. The distance 24 comes from x's entry.
      EXPECT_EQ(*picked, (PickedSound{id("x"), {0.8, 0.5}, {1.0, 2.0}, 24}));
    }
  }
  EXPECT_NEAR(counts[id("own")], 3000, 200);
}

TEST(SoundEvents, NestingIsBoundedAtSixtyFourEvents) {
  for (int length : {64, 65}) {
    SoundEventMap events;
    // Builds the chain from e1 to e2 and onward, with leaf in the last event. For 64 events that
    // is 63 references and one file entry, hence 64 volume factors.
    for (int i = 1; i < length; ++i) {
      events[id(fmt::format("e{}", i))].sounds = {event_entry(fmt::format("e{}", i + 1))};
    }
    events[id(fmt::format("e{}", length))].sounds = {file_entry("leaf")};
    const FakeFiles files = files_named({"leaf"});
    Play play;
    auto total = play.resolve(events, files, "e1");
    if (length == 64) {
      ASSERT_EQ(total.value(), 1);
      auto random = Lcg48Random::from_state(1);
      auto picked = play.pick(events, "e1", random).value();
      ASSERT_TRUE(picked);
      EXPECT_EQ(picked->file, id("leaf"));
      EXPECT_EQ(picked->volume_factors.size(), 64u);
    } else {
      EXPECT_EQ(error_of(total), "sound event nesting is too deep");
    }
  }
}

TEST(SoundEvents, ResolutionErrors) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::vector<SoundEntry>>> events;
    std::string error;
  };
  // Totals must fit a signed 32-bit integer, at most 2147483647: 2000000000 and 200000000 fit
  // alone but not summed. The single weight 2147483648 is one too large by itself and has its own
  // message. Resolution starts at event a in each case.
  const std::vector<Case> cases = {
      {"cycle", {{"a", {event_entry("b")}}, {"b", {event_entry("a")}}}, "cyclic sound event reference"},
      {"self", {{"a", {file_entry("f"), event_entry("a")}}}, "cyclic sound event reference"},
      {"overflow",
       {{"a", {file_entry("f", 2'000'000'000), file_entry("f", 2'000'000'000)}}},
       "sound event weight overflow"},
      {"nested overflow",
       {{"a", {file_entry("f", 2'000'000'000), event_entry("b")}}, {"b", {file_entry("f", 200'000'000)}}},
       "sound event weight overflow"},
      {"weight", {{"a", {file_entry("f", 2'147'483'648u)}}}, "sound weight is too large"},
      // An unplayable file weighs 0 whatever its weight field says.
      {"unplayable weight", {{"a", {file_entry("gone", 4'000'000'000u), file_entry("f")}}}, testing::kSuccess},
  };
  for (const Case& c : cases) {
    SoundEventMap events;
    for (const auto& [name, entries] : c.events) events[id(name)].sounds = entries;
    const FakeFiles files = files_named({"f"});
    Play play;
    EXPECT_EQ(error_of(play.resolve(events, files, "a")), c.error) << c.name;
  }
}

TEST(SoundEvents, NothingToPlayIsNoError) {
  SoundEventMap events;
  // One entry names an absent file, the other an event that is not defined; each weighs 0.
  events[id("unplayable")].sounds = {file_entry("gone"), event_entry("missing")};
  const FakeFiles files;
  auto random = Lcg48Random::from_state(7);
  for (std::string_view event : {"unplayable", "missing"}) {
    Play play;
    EXPECT_EQ(play.resolve(events, files, event).value(), 0);
    EXPECT_EQ(play.pick(events, event, random).value(), std::nullopt);
  }
  // With a total of 0 the pick draws nothing, so later picks see an unchanged generator.
  EXPECT_EQ(random.state(), Lcg48Random::from_state(7).state());
}

TEST(SoundEvents, PickRefusesMemosThatDoNotMatchTheEvents) {
  SoundEventMap events;
  events[id("a")].sounds = {event_entry("b"), file_entry("f")};
  // Memos written by hand to disagree with the events. The first names an event that does not
  // exist. The second gives a the weight 1 but has nothing for b or f, so no entry can take the
  // draw.
  const struct {
    SoundWeightMemo weights;
    SoundAvailabilityMemo available;
    std::string error;
  } cases[] = {
      {{{id("gone"), 1}}, {}, "weighted sound event missing"},
      {{{id("a"), 1}}, {}, "weighted sound event had no matching entry"},
  };
  for (const auto& c : cases) {
    auto random = Lcg48Random::from_state(3);
    const ResourceId start = c.weights.begin()->first;
    EXPECT_EQ(error_of(audio::pick_weighted_sound(events, start, c.weights, c.available, random, 0)), c.error);
  }
  auto random = Lcg48Random::from_state(3);
  const SoundWeightMemo weights{{id("a"), 1}};
  // The same memo fails above with a different message, so this shows that the depth limit is
  // checked first.
  EXPECT_EQ(error_of(audio::pick_weighted_sound(events, id("a"), weights, {}, random, 64)),
            "sound event nesting is too deep");
}

TEST(SoundEvents, FileStoreKeepsBytesOnlyWithinItsBudget) {
  SoundFileStore store(10);
  // 6 is kept, 6 + 5 = 11 would exceed 10, and 6 + 4 = 10 just fits: the limit itself is allowed,
  // and a refused file does not close the store.
  store.keep(id("a"), Bytes(6));
  store.keep(id("b"), Bytes(5));  // would pass the budget: not kept
  store.keep(id("c"), Bytes(4));
  EXPECT_EQ(store.kept_bytes(), 10u);
  // take removes the bytes and gives their room back, 10 - 6 = 4.
  EXPECT_EQ(store.take(id("a"))->size(), 6u);
  EXPECT_FALSE(store.take(id("b")));
  EXPECT_EQ(store.kept_bytes(), 4u);
  EXPECT_EQ(SoundFileStore::kMaxKeptBytes, 64u * 1024 * 1024);
}

}  // namespace
}  // namespace loam
