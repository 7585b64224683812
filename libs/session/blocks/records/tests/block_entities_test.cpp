/*
 * Checks how block-entity records are read, edited and turned into item components, largely
 * through exact error texts. Helpers build compounds and serialise lists of them into a buffer
 * record, so the tests that take a record also run the byte decoding, while others hand a compound
 * straight to a reader. Where an input has several defects, the expected message also fixes which
 * check reports first.
 */
#include "session/blocks/records/block_entities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "persistence/nbt.h"
#include "testing/nbt_builder.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using testing::Compound;
using testing::error_of;
using testing::str;

// The registry holds full ids. "roar" is absent, which one of the message cases below relies on.
const IdTextSet kEvents{"voxelmoor:step", "voxelmoor:block_place"};

// Goes through real NBT bytes, because a record stores its list serialised and the functions under
// test have to parse it.
BlockEntityData record_of(std::vector<NbtTag> elements) {
  const NbtTag root = testing::list(TagId::Compound, std::move(elements));
  return BlockEntityData{BlockEntityData::Tag::Buffer,
                         Shared<std::vector<std::uint8_t>>::make(testing::nbt_bytes(root))};
}

// Returns the builder, not a finished tag, so that a test can still `put` more fields on it.
Compound at(std::string_view id, std::int32_t x, std::int32_t y, std::int32_t z) {
  return Compound{{"id", str(id)}, {"x", NbtTag{x}}, {"y", NbtTag{y}}, {"z", NbtTag{z}}};
}

// The defaults form a valid event, so a case overrides just the argument it wants to break. The
// short name "step" has to resolve to "voxelmoor:step" to be found in the registry.
NbtTag vibration(NbtTag pos, NbtTag distance = NbtTag{2.0f}, std::string_view event = "step") {
  return Compound{{"game_event", str(event)}, {"distance", std::move(distance)}, {"pos", std::move(pos)}};
}

NbtTag doubles(std::vector<double> v) {
  std::vector<NbtTag> out;
  for (double d : v) out.emplace_back(d);
  return testing::list(TagId::Double, std::move(out));
}

TEST(BlockEntities, SensorLoadKeepsOnlySensors) {
  Compound sensor = at("voxelmoor:sculk_sensor", 3, 40, 4);
  // The value is 2^32 + 5, so keeping the low 32 bits leaves 5.
  sensor.put("last_vibration_frequency", NbtTag{std::int64_t{0x1'0000'0005}});
  // The numbers use other tag types than a plain integer: the Float delay 3.9 is cut to 3, not
  // rounded to 4, and the Double tick 77.0 reads as 77.
  sensor.put("listener", Compound{{"event", vibration(doubles({1, 2, 3}))},
                                  {"event_delay", NbtTag{3.9f}},
                                  {"selector", Compound{{"tick", NbtTag{77.0}}}}});
  const BlockEntityData record = record_of({at("voxelmoor:chest", 1, 40, 1), at("voxelmoor:banner", 2, 40, 2), sensor});
  const auto listeners = sculk_sensor_block_entity_load(record, 0, 0, kEvents);
  // A failed result has no value to look into, so this must end the test before the dereferences
  // that follow.
  ASSERT_TRUE(listeners) << error_of(listeners);
  ASSERT_EQ(listeners->size(), 1u);
  const VibrationListener& l = listeners->front();
  EXPECT_EQ((IVec3{l.x, l.y, l.z}), (IVec3{3, 40, 4}));
  EXPECT_EQ(l.last_vibration_frequency, 5) << "a Long keeps its low 32 bits";
  EXPECT_EQ(l.event_delay, 3);
  EXPECT_EQ(l.selector.tick, 77);
  EXPECT_TRUE(l.has_listener);
  EXPECT_FALSE(l.calibrated);
  ASSERT_TRUE(l.event.has_value());
  EXPECT_EQ(l.event->game_event, "voxelmoor:step");
  EXPECT_EQ(l.event->pos, (std::array<double, 3>{1, 2, 3}));
  // The listener carries the whole source compound, including fields it has already decoded.
  EXPECT_EQ(*l.source_compound, sensor.build());
}

TEST(BlockEntities, SensorReaderMessages) {
  // Each listener case uses a valid id at the position passed to the reader, so the expected error
  // can only come from the listener's content.
  const auto with_listener = [](NbtTag listener) {
    return at("voxelmoor:calibrated_sculk_sensor", 0, 40, 0).put("listener", std::move(listener)).build();
  };
  const NbtTag selector = Compound{{"tick", NbtTag{std::int32_t{1}}}};
  struct Case {
    NbtTag compound;
    const char* message;
  };
  // The expected texts also pin rules of the reader. An unprefixed "sculk_sensor" gets past the id
  // check and fails on its frequency. An empty listener complains of the selector, so an absent
  // delay is accepted. An event with neither name nor position reports the missing name first.
  const Case cases[] = {
      {at("voxelmoor:sculk_sensor", 1, 40, 0), "sensor block entity coordinates changed"},
      {at("voxelmoor:chest", 0, 40, 0), "block entity is not a sculk sensor"},
      {at("sculk_sensor", 0, 40, 0).put("last_vibration_frequency", str("5")), "invalid last vibration frequency"},
      {with_listener(Compound{{"event_delay", NbtTag{std::int32_t{-1}}}, {"selector", selector}}),
       "negative vibration delay"},
      {with_listener(Compound{{"event_delay", str("1")}, {"selector", selector}}), "invalid vibration delay"},
      {with_listener(Compound{}), "missing vibration selector"},
      {with_listener(Compound{{"selector", Compound{}}}), "invalid selector tick"},
      {with_listener(Compound{{"selector", selector}, {"event", vibration(doubles({1, 2}))}}),
       "vibration position must have three coordinates"},
      {with_listener(Compound{{"selector", selector}, {"event", vibration(doubles({1, 2, 3}), NbtTag{std::nan("")})}}),
       "invalid vibration distance"},
      {with_listener(Compound{{"selector", selector}, {"event", vibration(doubles({1, 2, 3}), NbtTag{-1.0f})}}),
       "invalid vibration distance"},
      {with_listener(Compound{{"selector", selector},
                              {"event", vibration(doubles({1, std::numeric_limits<double>::infinity(), 3}))}}),
       "vibration position is not finite"},
      {with_listener(Compound{{"selector", selector}, {"event", vibration(doubles({1, 2, 3}), NbtTag{1.0f}, "roar")}}),
       "game event is absent from the active registry"},
      {with_listener(Compound{{"selector", selector}, {"event", Compound{{"distance", NbtTag{1.0f}}}}}),
       "missing game event"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(read_sensor_block_entity(c.compound, {0, 40, 0}, kEvents)), c.message) << c.message;
  }
  // Negative zero is not less than zero, so it passes where -1 fails; a check on the sign bit
  // would wrongly refuse it.
  const auto negative_zero = read_sensor_block_entity(
      with_listener(Compound{{"selector", selector}, {"event", vibration(doubles({1, 2, 3}), NbtTag{-0.0f})}}),
      {0, 40, 0}, kEvents);
  EXPECT_TRUE(negative_zero) << error_of(negative_zero);
  // A sensor without a `listener` field is valid and reads as having none, with a delay of 0.
  const auto plain = read_sensor_block_entity(at("sculk_sensor", 0, 40, 0), {0, 40, 0}, kEvents);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->has_listener);
  EXPECT_EQ(plain->event_delay, 0);
}

TEST(BlockEntities, ListReaderMessages) {
  struct Case {
    BlockEntityData record;
    const char* message;
  };
  // Chunk 0, 0 spans x from 0 to 15, so 17 lies outside. The compound with two `x` fields also
  // lacks `y` and `z`, yet the duplicate is what gets reported.
  const Case cases[] = {
      {record_of({at("a", 1, 2, 3), at("b", 1, 2, 3)}), "duplicate block entity position"},
      {record_of({at("a", 17, 2, 3)}), "block entity outside chunk"},
      {record_of({Compound{{"x", str("1")}, {"y", NbtTag{1}}, {"z", NbtTag{1}}}}), "invalid block entity x"},
      {record_of({Compound{{"x", NbtTag{1}}, {"x", NbtTag{1}}}}), "duplicate field x"},
      {BlockEntityData{BlockEntityData::Tag::Unusable, {}}, "block entity data is unavailable"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(chunk_block_entity_list(c.record, 0, 0)), c.message);
  // The banner lookup has its own text for a shared position, unlike the list reader's above, even
  // though one of the two entries is a banner.
  EXPECT_EQ(
      error_of(banner_block_entity_at(record_of({at("voxelmoor:banner", 1, 2, 3), at("b", 1, 2, 3)}), 0, 0, {1, 2, 3})),
      "invalid or duplicate block entity position");
  EXPECT_EQ(error_of(banner_block_entity_at(record_of({at("voxelmoor:chest", 1, 2, 3)}), 0, 0, {1, 2, 3})),
            "not a banner block entity");
  // The position is checked even without a record: x 16 already belongs to the next chunk.
  EXPECT_EQ(error_of(banner_block_entity_at(BlockEntityData{}, 0, 0, {16, 2, 3})), "banner outside chunk");
  EXPECT_EQ(error_of(compound_get_unique(str("x"), "id")), "expected a compound for id");
}

TEST(BlockEntities, RemovingTheOnlyBannerLeavesNoRecord) {
  const NbtTag banner = at("banner", 1, 40, 1);
  const auto removed = remove_banner_block_entity(record_of({banner}), 0, 0, {1, 40, 1});
  ASSERT_TRUE(removed) << error_of(removed);
  // Removing the last entry must give the None tag, not a buffer that holds an empty list.
  EXPECT_EQ(removed->first.tag, BlockEntityData::Tag::None);
  EXPECT_EQ(removed->second, banner);

  // With a second entity present the record stays, and the chest must survive the rewrite.
  const auto kept = remove_banner_block_entity(record_of({banner, at("voxelmoor:chest", 2, 40, 2)}), 0, 0, {1, 40, 1});
  ASSERT_TRUE(kept);
  const auto rest = chunk_block_entity_list(kept->first, 0, 0);
  ASSERT_TRUE(rest);
  ASSERT_EQ(rest->size(), 1u);
  EXPECT_EQ(rest->front().x, 2);
  // An absent record is an error for removal: there is no banner to hand back.
  EXPECT_EQ(error_of(remove_banner_block_entity(BlockEntityData{}, 0, 0, {1, 40, 1})), "banner entity is missing");
}

// A banner saved with a NaN must still be found again, or it could never be broken.
TEST(BlockEntities, BannerHoldingANanCanBeRemoved) {
  // The NaN sits inside a nested compound, so the comparison has to go by bits at depth and not
  // just on top-level fields.
  const NbtTag banner =
      at("voxelmoor:banner", 1, 40, 1).put("components", Compound{{"voxelmoor:odd", NbtTag{std::nanf("")}}}).build();
  const auto removed = remove_banner_block_entity(record_of({banner}), 0, 0, {1, 40, 1});
  EXPECT_TRUE(removed) << error_of(removed);
  EXPECT_TRUE(block_entity_equal(banner, banner.clone()));
  // Both zeros are equal by value but differ in the sign bit.
  EXPECT_FALSE(block_entity_equal(NbtTag{0.0f}, NbtTag{-0.0f})) << "identity compares the bits";
  // The same number under another tag type is a different entity.
  EXPECT_FALSE(block_entity_equal(NbtTag{std::int32_t{1}}, NbtTag{std::int64_t{1}}));
}

// Follows one banner from item components to block entity, on to loot components, into a record
// and back to a stack.
TEST(BlockEntities, BannerItemRoundTrip) {
  const NbtTag components = Compound{{"voxelmoor:banner_patterns", testing::list(TagId::Compound, {})},
                                     {"voxelmoor:custom_name", str("Flag")}};
  const auto banner = banner_block_entity_from_item("voxelmoor:white_banner", components, {1, 40, 1});
  ASSERT_TRUE(banner) << error_of(banner);
  EXPECT_EQ(banner->compound_get("patterns"), nullptr) << "an empty pattern list is not written";
  // The custom name moves from the item's component key to the entity's own `CustomName` field.
  EXPECT_EQ(*banner->compound_get("CustomName"), str("Flag"));
  ASSERT_NE(banner->compound_get("components"), nullptr);

  const auto loot = banner_loot_components(&*banner);
  ASSERT_TRUE(loot) << error_of(loot);
  // The empty pattern list comes back for the drop even though the entity has no `patterns` field.
  EXPECT_EQ(*loot->compound_get("voxelmoor:banner_patterns"), testing::list(TagId::Compound, {}));
  EXPECT_EQ(*loot->compound_get("voxelmoor:custom_name"), str("Flag"));

  const auto added = add_banner_block_entity(BlockEntityData{}, 0, 0, *banner);
  ASSERT_TRUE(added) << error_of(added);
  const auto stack = banner_item_components(*added, 0, 0, {1, 40, 1}, "voxelmoor:white_banner");
  ASSERT_TRUE(stack) << error_of(stack);
  EXPECT_EQ(stack->count, 1);
  // Adding does not replace: a second banner at the same position is refused.
  EXPECT_EQ(error_of(add_banner_block_entity(*added, 0, 0, *banner)), "occupied or invalid block entity position");
  EXPECT_EQ(error_of(banner_block_entity_from_item("voxelmoor:stone", components, {1, 40, 1})),
            "unsupported banner item");
}

TEST(BlockEntities, LootStacksTakeTheComponentsTheirRulesAllow) {
  // Neither drop asks for the lock; it stands for a component that no copy rule here names.
  const NbtTag entity = Compound{{"voxelmoor:custom_name", str("Box")}, {"voxelmoor:lock", str("key")}};
  LootDrop named;
  named.item = ResourceId{"voxelmoor", "chest"};
  named.copy_custom_name = true;
  LootDrop plain;
  plain.item = ResourceId{"voxelmoor", "chest"};
  const auto out = block_entity_components(std::vector<LootDrop>{named, plain}, entity);
  ASSERT_TRUE(out) << error_of(out);
  ASSERT_EQ(out->size(), 2u);
  EXPECT_NE((*out)[0].compound_get("voxelmoor:custom_name"), nullptr);
  // A stack that copies nothing still gets an entry, an empty compound, so results line up with
  // the drops by index.
  EXPECT_TRUE((*out)[1].compound()->entries.empty());

  // Both keys name the same component once the default namespace is added. The drop copies
  // nothing, so the duplicate is refused whatever the copy rules take.
  const NbtTag twice = Compound{{"custom_name", str("a")}, {"voxelmoor:custom_name", str("b")}};
  EXPECT_EQ(error_of(block_entity_components(std::vector<LootDrop>{plain}, twice)), "duplicate block entity component");
  EXPECT_EQ(error_of(block_entity_components(std::vector<LootDrop>{plain}, str("x"))),
            "block entity components are not a compound");
}

}  // namespace
}  // namespace loam
