/*
 * Builds one saved player as NBT text and passes the same compound to the separate readers for
 * position, health, attributes, effects and inventory. Reading everything from one compound shows
 * that the readers agree on its layout and don't disturb each other. Several ids are written
 * without a namespace, and some fields are left out, so that the defaults are checked along the
 * way.
 */
#include <gtest/gtest.h>

#include <string>

#include "session/entities/saved_effects.h"
#include "session/items/saved_inventory.h"
#include "session/items/tests/item_test_support.h"
#include "session/residency/attributes.h"
#include "session/residency/player_data.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::snbt;

// One whole saved player, read by every reader as the world open does.
TEST(PlayerCompound, ReadsEndToEnd) {
  std::string inventory;
  for (int slot = 0; slot < 20; ++slot) {
    if (slot > 0) inventory += ",";
    // Slot n holds n + 1 items, so a stack in the wrong slot shows up by its count. Odd slots use
    // the bare id 'dirt', which must come back as voxelmoor:dirt.
    inventory += "{Slot:" + std::to_string(slot) + "b,id:'" + (slot % 2 ? "dirt" : "voxelmoor:stone") +
                 "',count:" + std::to_string(slot + 1) + "}";
  }
  // The suffixes fix the NBT type of each number: d for double, f for float, s for short, b for
  // byte and none for int.
  const NbtTag player = snbt(
      "{Pos:[12.5d,70.0d,-8.25d],Motion:[0.1d,-0.08d,0.0d],fall_distance:1.5f,OnGround:1b,"
      "Health:15.5f,AbsorptionAmount:2.0f,Air:280s,foodLevel:17,foodSaturationLevel:3.5f,foodExhaustionLevel:0.25f,"
      "foodTickTimer:4,XpP:0.25f,XpLevel:7,XpTotal:120,playerGameType:1,"
      "abilities:{flying:1b,flySpeed:0.05f,walkSpeed:0.1f},"
      "attributes:[{id:'voxelmoor:max_health',base:30.0d},"
      "{id:'voxelmoor:gravity',base:0.08d,modifiers:[{id:'a:slow',amount:-0.5d,operation:'add_multiplied_total'}]},"
      "{id:'voxelmoor:movement_speed',base:0.1d,modifiers:[{id:'a:boots',amount:0.2d,operation:'add_multiplied_base'}]}"
      "],"
      "active_effects:[{id:'voxelmoor:speed',amplifier:1b,duration:600,show_icon:1b,"
      "hidden_effect:{amplifier:0b,duration:1200,hidden_effect:{amplifier:0b,duration:2400}}},"
      "{id:'voxelmoor:water_breathing',duration:-1,ambient:1b}],"
      "SelectedItemSlot:2,Inventory:[" +
      inventory +
      "],equipment:{head:{id:'iron_helmet'},offhand:{id:'shield'}},"
      "recipeBook:{recipes:['voxelmoor:torch','stick'],toBeDisplayed:['torch'],isGuiOpen:0b,isFilteringCraftable:1b}}");

  EXPECT_EQ(player_data::read_position(player), (std::array<double, 3>{12.5, 70.0, -8.25}));
  EXPECT_EQ(player_data::read_motion(player), (PlayerMotion{{0.1, -0.08, 0.0}, 1.5, true}));
  // The maximum of 30 comes from the max_health attribute, not from a health field, which is why a
  // health of 15.5 can stand beside it.
  EXPECT_EQ(player_data::read_health_and_food(player, 0),
            (HealthAndFood{15.5f, 30.0f, 2.0f, 280, 17, 3.5f, 0.25f, 4, 0}));
  EXPECT_EQ(player_data::read_experience(player), (PlayerExperience{0.25f, 7, 120}));
  EXPECT_EQ(player_data::read_game_type(player), GameMode::Creative);
  EXPECT_TRUE(player_data::read_flying(player));

  const auto gravity = player_data::read_gravity(player);
  ASSERT_TRUE(gravity);
  // add_multiplied_total scales the result by 1 + amount, so -0.5 halves the gravity from 0.08 to
  // 0.04.
  EXPECT_EQ(gravity->value(-1, 1), 0.08 * 0.5);
  const auto speed = player_data::read_movement_speed(player);
  ASSERT_TRUE(speed);
  // The base is 0.1 as a 32-bit float widened to double, about 0.1000000015, and not the double
  // 0.1 written in the compound; an exact comparison with 0.1 would fail.
  EXPECT_EQ(speed->base, static_cast<double>(0.1f));
  EXPECT_EQ(speed->modifiers.size(), 1u);
  EXPECT_EQ(player_data::read_max_health(player), 30.0);

  const auto effects = player_data::read_active_effects(player);
  ASSERT_TRUE(effects);
  const auto& boost = effects->slot(EffectSlotId::Speed).effect;
  // The whole chain is checked before it is followed. Both hidden levels must survive although
  // they share amplifier 0 and differ only in duration.
  ASSERT_TRUE(boost && boost->hidden && boost->hidden->hidden);
  EXPECT_EQ(boost->duration, 600);
  EXPECT_EQ(boost->hidden->duration, 1200);
  EXPECT_EQ(boost->hidden->hidden->duration, 2400);
  EXPECT_FALSE(boost->hidden->hidden->hidden);
  const auto breathing = player_data::read_breathing_effects(player);
  ASSERT_TRUE(breathing);
  // Only ambient is saved for this effect; the two flags left out are read as 1.
  EXPECT_EQ(breathing->slot(EffectSlotId::WaterBreathing).effect->flags, (std::array<std::uint8_t, 3>{1, 1, 1}));
  // The compound has no luck attribute, so the reader answers with a base of 0 instead of failing.
  EXPECT_EQ(player_data::read_luck(player).value().base, 0.0);

  const auto inv = player_data::read_inventory(player);
  ASSERT_TRUE(inv) << inv.error().to_string();
  EXPECT_EQ(inv->selected_slot, 2);
  for (std::size_t slot = 0; slot < 20; ++slot) {
    ASSERT_TRUE(inv->main[slot]) << slot;
    EXPECT_EQ(inv->main[slot]->id, slot % 2 ? "voxelmoor:dirt" : "voxelmoor:stone");
    EXPECT_EQ(inv->main[slot]->count, static_cast<std::int32_t>(slot + 1));
  }
  // Slots 0 to 19 were saved, so this is the first one that must stay empty.
  EXPECT_FALSE(inv->main[20]);
  EXPECT_EQ(inv->armor[0]->id, "voxelmoor:iron_helmet");
  EXPECT_EQ(inv->offhand->id, "voxelmoor:shield");
  // One step for the selected slot and one per stack placed.
  EXPECT_EQ(inv->revision, 1u + 20 + 2);
  // The bare names 'stick' and 'torch' get the default namespace here too. The last two values are
  // isGuiOpen and isFilteringCraftable.
  const RecipeBook expected{{{"voxelmoor", "stick"}, {"voxelmoor", "torch"}}, {{"voxelmoor", "torch"}}, false, true};
  EXPECT_EQ(*inv->recipe_book, expected);
}

}  // namespace
}  // namespace loam
