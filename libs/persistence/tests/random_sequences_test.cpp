/*
 * Decodes random sequence documents built in memory and checks which state a sequence name then
 * yields. A state comes from the changes laid over the document, else from the document itself,
 * else it is derived from world seed, salt and name. The tests cover the defaults without a
 * document, the reading of states and flags, a table of faults with their messages, and storing
 * and undoing changes in the overlay. Names are compared after the default namespace is filled in,
 * so "a" and "voxelmoor:a" are one sequence.
 */
#include "persistence/random_sequences.h"

#include <gtest/gtest.h>

#include "core/seeded_random.h"
#include "testing/nbt_builder.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using testing::Compound;
using testing::str;

using testing::error_of;

// The length of `source` is left to the caller; two longs make a state, and a fault case passes
// three.
Compound sequence(std::vector<std::int64_t> source) { return Compound{{"source", NbtTag(NbtLongArray(source))}}; }

NbtRoot random_sequences_document(Compound data) { return NbtRoot{u"", Compound{{"DataVersion", std::int32_t{5023}}, {"data", data}}}; }

// Salt 7 differs from the default 0, so a salt that was not read would show. Both flags are left
// out, and a test that needs one puts it in.
Compound data_with(Compound sequences) { return Compound{{"salt", std::int32_t{7}}, {"sequences", sequences}}; }

// With no document the salt is 0, both flags are on and `source` stays empty, so any state asked
// for has to be derived.
TEST(RandomSequencesDecode, AbsentDocumentDerivesEveryState) {
  auto sequences = RandomSequences::decode(std::nullopt);
  ASSERT_TRUE(sequences);
  EXPECT_EQ(sequences->salt, 0);
  EXPECT_TRUE(sequences->include_world_seed);
  EXPECT_TRUE(sequences->include_sequence_id);
  EXPECT_TRUE(sequences->stored.empty());
  EXPECT_FALSE(sequences->source);
  // A path alone and the same path in the default namespace derive from the same text.
  EXPECT_EQ(sequences->state_for("chests/village", 42).value(),
            random_sequence_seed(42, 0, true, std::string_view("voxelmoor:chests/village")));
  EXPECT_EQ(sequences->state_for("chests/village", 42).value(),
            sequences->state_for("voxelmoor:chests/village", 42).value());
}

TEST(RandomSequencesDecode, ReadsStatesAndFlags) {
  // The pair {-1, 2} tests the sign, the pair of zeros a state that is not handed out as stored.
  Compound data = data_with(Compound{{"a:b", sequence({-1, 2})}, {"zero", sequence({0, 0})}});
  data.put("include_world_seed", std::int8_t{0});
  auto sequences = RandomSequences::decode(random_sequences_document(data));
  ASSERT_TRUE(sequences) << sequences.error().to_string();
  EXPECT_EQ(sequences->salt, 7);
  EXPECT_FALSE(sequences->include_world_seed);
  EXPECT_TRUE(sequences->source.has_value());
  // The signed long -1 keeps its 64 bits and becomes 0xFFFFFFFFFFFFFFFF.
  EXPECT_EQ(sequences->state_for("a:b", 0).value(), (SequenceState{0xFFFFFFFFFFFFFFFFull, 2}));
  // A stored pair of zeros is replaced by this fixed non-zero pair.
  EXPECT_EQ(sequences->state_for("zero", 0).value(), (SequenceState{0x9E3779B97F4A7C15ull, 0x6A09E667F3BCC909ull}));

  // Works on a copy, so the decoded flags stay as they were. "x" is not stored and must be
  // derived; with the flag off its name is left out, and the expected seed gets no name at all.
  RandomSequences no_id = *sequences;
  no_id.include_sequence_id = false;
  EXPECT_EQ(no_id.state_for("x", 5).value(), random_sequence_seed(5, 7, false, std::nullopt));
}

TEST(RandomSequencesDecode, Faults) {
  struct Case {
    NbtRoot root;
    std::string_view message;
  };
  // Types are matched strictly: 5023 as a 16-bit integer, a 64-bit salt or an int array as source
  // is refused even though the numbers would fit. A flag must be a byte of 0 or 1. "a" beside
  // "voxelmoor:a" is a duplicate because both resolve to the same identifier.
  const Case cases[] = {
      {NbtRoot{u"", NbtTag(std::int8_t{1})}, "random sequence value is not a compound"},
      {NbtRoot{u"", Compound{{"DataVersion", std::int32_t{5023}},
                             {"DataVersion", std::int32_t{5023}},
                             {"data", data_with(Compound{})}}},
       "duplicate DataVersion field"},
      {NbtRoot{u"", Compound{{"DataVersion", std::int16_t{5023}}, {"data", data_with(Compound{})}}},
       "unsupported random sequence DataVersion"},
      {NbtRoot{u"", Compound{{"DataVersion", std::int32_t{5023}}}}, "random sequence data is missing"},
      {random_sequences_document(data_with(Compound{}).put("salt", std::int32_t{7})), "duplicate salt field"},
      {random_sequences_document(Compound{{"salt", std::int64_t{7}}, {"sequences", Compound{}}}), "invalid random sequence salt"},
      {random_sequences_document(data_with(Compound{}).put("include_world_seed", std::int32_t{1})), "invalid include_world_seed flag"},
      {random_sequences_document(data_with(Compound{}).put("include_sequence_id", std::int8_t{2})), "invalid include_sequence_id flag"},
      {random_sequences_document(Compound{{"salt", std::int32_t{7}}, {"sequences", std::int32_t{0}}}), "invalid random sequences map"},
      {random_sequences_document(data_with(Compound{{"a", sequence({1, 2, 3})}})), "random sequence source must contain two longs"},
      {random_sequences_document(data_with(Compound{{"a", Compound{{"source", NbtIntArray{1, 2}}}}})), "invalid random sequence source"},
      {random_sequences_document(data_with(Compound{{"a", sequence({1, 2})}, {"voxelmoor:a", sequence({3, 4})}})),
       "duplicate random sequence identifier"},
      {random_sequences_document(data_with(Compound{{"Loot", sequence({1, 2})}})),
       "invalid random sequence identifier: invalid dimension path"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(RandomSequences::decode(c.root)), c.message);
}

TEST(RandomSequencesOverlay, StoreFindAndApply) {
  RandomSequences sequences = RandomSequences::decode(random_sequences_document(data_with(Compound{{"a", sequence({1, 2})}}))).value();
  // Storing the state the document already holds leaves no change behind: find answers with the
  // full identifier and no state.
  ASSERT_TRUE(sequences.store("a", {1, 2}));
  EXPECT_EQ(sequences.find("a").value(), (SequenceChange{DimensionId{"voxelmoor", "a"}, std::nullopt}));

  ASSERT_TRUE(sequences.store("voxelmoor:a", {5, 6}));
  EXPECT_EQ(sequences.find("a").value(), (SequenceChange{DimensionId{"voxelmoor", "a"}, SequenceState{5, 6}}));
  EXPECT_EQ(sequences.state_for("a", 0).value(), (SequenceState{5, 6}));

  // Undo works by taking find's answer before a store and applying it afterwards, which must bring
  // back the whole overlay: here {5, 6} after {9, 9}.
  const auto before = sequences.overlay;
  const SequenceChange undo = sequences.find("a").value();
  ASSERT_TRUE(sequences.store("a", {9, 9}));
  sequences.apply_entry(undo);
  EXPECT_EQ(sequences.overlay, before);

  // "b" is neither stored nor changed, so its state is derived anew on both calls; the one overlay
  // entry is that of "a".
  const auto derived = sequences.state_for("b", 3).value();
  EXPECT_EQ(sequences.state_for("b", 3).value(), derived);
  EXPECT_TRUE(sequences.overlay.size() == 1);  // deriving records nothing
  EXPECT_EQ(error_of(sequences.store("B", {1, 1})), "invalid random sequence identifier: invalid dimension path");
}

}  // namespace
}  // namespace loam
