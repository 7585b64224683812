/*
 * Feeds hand-built root tags to entity_chunk::decode and checks which ones it accepts for a given
 * chunk position. The decoder compares the stored Position with the coordinates the caller
 * expects, so the helpers keep both in step. Failures are compared by their full text, and the
 * last test reads the entities back through entities_list.
 */
#include "persistence/entity_chunk.h"

#include <gtest/gtest.h>

#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::Compound;
using testing::list;
using testing::str;

NbtRoot root_of(NbtTag tag) { return NbtRoot{u"", std::move(tag)}; }

// Success becomes "ok", so a table can hold good and bad documents in one column. The default
// coordinates 3 and -2 match the Position that the cases store.
std::string entity_error(NbtTag tag, std::int32_t x = 3, std::int32_t z = -2) {
  auto r = entity_chunk::decode(root_of(std::move(tag)), x, z);
  return r ? "ok" : r.error().to_string();
}

Compound entity_doc(NbtTag position) {
  return Compound{{"DataVersion", NbtTag(testing::kDataVersion)}, {"Position", std::move(position)}};
}

TEST(EntityChunk, AcceptsEveryIntegerSequenceForm) {
  // Each form has to end up as 3 and -2. The long loses its high half, 2^32 + 3 becoming 3, and
  // doubles are cut toward zero: -2.2 gives -2, where rounding down would give -3.
  const NbtTag forms[] = {
      NbtTag(NbtIntArray{3, -2}),
      NbtTag(NbtByteArray{3, -2}),
      NbtTag(NbtLongArray{(std::int64_t{1} << 32) + 3, -2}),
      list(TagId::Double, {NbtTag(3.7), NbtTag(-2.2)}),
  };
  for (const auto& f : forms) EXPECT_EQ(entity_error(entity_doc(f)), "ok") << f.value.index();
  // The length is part of the match: the first two numbers are right, but a third one makes the
  // position differ.
  EXPECT_EQ(entity_error(entity_doc(NbtTag(NbtIntArray{3, -2, 0}))),
            "entity chunk position does not match its region entry");
  EXPECT_EQ(entity_error(entity_doc(list(TagId::String, {str("3"), str("-2")}))),
            "entity chunk position must contain numbers");
  EXPECT_EQ(entity_error(entity_doc(NbtTag(3))), "entity chunk position must be an integer sequence");
}

TEST(EntityChunk, ChecksTheRootStrictly) {
  const NbtTag entity = Compound{{"id", str("voxelmoor:pig")}};
  struct Case {
    std::string name;
    NbtTag doc;
    std::string error;
  };
  // The duplicate case holds version 1 first, yet the error is about the duplicate, so that check
  // comes before the version check. An empty list is still judged by its element type: Int is
  // refused, while End, the usual type of an empty NBT list, passes.
  const Case cases[] = {
      {"not a compound", list(TagId::End, {}), "entity chunk must be a compound"},
      {"duplicate before version", Compound{{"DataVersion", NbtTag(1)}, {"DataVersion", NbtTag(5023)}},
       "entity chunk contains duplicate root field DataVersion"},
      {"no version", Compound{{"Position", NbtTag(NbtIntArray{3, -2})}}, "entity chunk is missing integer DataVersion"},
      {"long version", Compound{{"DataVersion", NbtTag(std::int64_t{5023})}},
       "entity chunk is missing integer DataVersion"},
      {"old version", Compound{{"DataVersion", NbtTag(5022)}},
       "unsupported entity chunk DataVersion 5022; expected 5023"},
      {"no position", Compound{{"DataVersion", NbtTag(5023)}}, "entity chunk position must be an integer sequence"},
      {"entities of ints", entity_doc(NbtTag(NbtIntArray{3, -2})).put("Entities", list(TagId::Int, {NbtTag(1)})),
       "entity chunk Entities must be a list of compounds"},
      {"empty int list", entity_doc(NbtTag(NbtIntArray{3, -2})).put("Entities", list(TagId::Int, {})),
       "entity chunk Entities must be a list of compounds"},
      {"entities compound", entity_doc(NbtTag(NbtIntArray{3, -2})).put("Entities", Compound{}),
       "entity chunk Entities must be a list of compounds"},
      {"empty end list", entity_doc(NbtTag(NbtIntArray{3, -2})).put("Entities", list(TagId::End, {})), "ok"},
      {"entities", entity_doc(NbtTag(NbtIntArray{3, -2})).put("Entities", list(TagId::Compound, {entity})), "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(entity_error(c.doc), c.error) << c.name;
}

TEST(EntityChunk, EntitiesListIsEmptyWithoutEntities) {
  const auto bare = entity_chunk::decode(root_of(entity_doc(NbtTag(NbtIntArray{0, 0}))), 0, 0).value();
  EXPECT_TRUE(entity_chunk::entities_list(bare).empty());
  const NbtTag pig = Compound{{"id", str("voxelmoor:pig")}};
  // Both entries are the same tag, and both must be kept.
  const auto full =
      entity_chunk::decode(
          root_of(entity_doc(NbtTag(NbtIntArray{0, 0})).put("Entities", list(TagId::Compound, {pig, pig}))), 0, 0)
          .value();
  EXPECT_EQ(entity_chunk::entities_list(full).size(), 2u);
  EXPECT_EQ(full.x, 0);
}

}  // namespace
}  // namespace loam
