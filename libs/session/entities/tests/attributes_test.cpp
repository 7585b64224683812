/*
 * Tests the readers of saved attributes and status effects on player compounds, written mainly as
 * SNBT text and run through tables of cases. The general readers are shown to be lenient, with
 * defaults for much absent or unusable data, while the luck reader must refuse what it does not
 * know. Error cases compare the message, in some tables by its start alone.
 */
#include "session/residency/attributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "session/entities/saved_effects.h"
#include "session/items/tests/item_test_support.h"
#include "testing/nbt_builder.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using testing::error_of;
using testing::snbt;

// Builds the id from its two parts without parsing, so an expected id does not depend on the
// parser.
ResourceId attributes_rid(std::string ns, std::string path) { return ResourceId{std::move(ns), std::move(path)}; }

// `list` is the SNBT text of the whole list, brackets included, so a case can also pass elements
// of the wrong type.
NbtTag with_attributes(const std::string& list) { return snbt("{attributes:" + list + "}"); }

// The 0.08 passed in is the base when no entry matches, so a result of 0.08 shows that the entries
// were passed over. An entry that matches but has no numeric base gives 0.0 instead. A name
// without a namespace matches voxelmoor, while ':gravity' and 'other:gravity' do not match.
TEST(Attributes, ReadSaved) {
  struct Case {
    std::string list;
    double base;
    std::size_t modifiers;
  };
  // In the last case the second gravity entry sets the base to 0.6, and three modifiers saved
  // under the two ids a:x and a:y leave two. Elsewhere a byte base of 2 reads as 2.0, and a
  // modifiers tag that is no list is ignored.
  const std::vector<Case> cases = {
      {"[{id:'voxelmoor:gravity'}]", 0.0, 0},
      {"[{id:'voxelmoor:jump_strength'}]", 0.08, 0},
      {"[{id:'gravity',base:0.5d}]", 0.5, 0},
      {"[{id:':gravity',base:0.5d}]", 0.08, 0},
      {"[{id:'other:gravity',base:0.5d}]", 0.08, 0},
      {"[{id:'gravity',base:'x'}]", 0.0, 0},
      {"[{id:'gravity',base:2b,modifiers:5}]", 2.0, 0},
      {"[1,2]", 0.08, 0},
      {"[{id:'gravity',base:0.5d,modifiers:[{id:'a:x',amount:1.0d,operation:'add_value'}]},"
       "{id:'voxelmoor:gravity',base:0.6d,modifiers:[{id:'a:y',amount:1.0d,operation:'voxelmoor:add_multiplied_base'},"
       "{id:'a:x',amount:2.0d,operation:'add_multiplied_total'}]}]",
       0.6, 2},
  };
  for (const Case& c : cases) {
    const auto gravity = attributes::read_saved(with_attributes(c.list), "gravity", 0.08);
    // Stops on an error, because the checks below dereference the result.
    ASSERT_TRUE(gravity) << c.list << ": " << gravity.error().to_string();
    EXPECT_EQ(gravity->base, c.base) << c.list;
    EXPECT_EQ(gravity->modifiers.size(), c.modifiers) << c.list;
  }
  // A single compound in place of the list is not searched, even though it names gravity, so the
  // default stands.
  EXPECT_EQ(attributes::read_saved(snbt("{attributes:{id:'gravity',base:1.0d}}"), "gravity", 0.08)->base, 0.08);
  EXPECT_EQ(attributes::read_saved(snbt("{}"), "gravity", 0.08)->base, 0.08);

  // A later modifier with the same id replaces the earlier one.
  const auto merged = attributes::read_saved(with_attributes(cases.back().list), "gravity", 0.08);
  // The whole modifier is replaced, so the operation changes along with the amount of 1.0.
  EXPECT_EQ(merged->modifiers.at(attributes_rid("a", "x")),
            (AttributeModifier{attributes_rid("a", "x"), 2.0, AttributeOperation::AddMultipliedTotal}));
}

// Each case breaks one field of a single modifier, and that fails the whole read, unlike an
// unusable base, which becomes 0.
TEST(Attributes, ModifierFaults) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{amount:1.0d,operation:'add_value'}", "attribute modifier has no id"},
      {"{id:5,amount:1.0d,operation:'add_value'}", "attribute modifier has no id"},
      {"{id:'Bad Id',amount:1.0d,operation:'add_value'}", "invalid attribute modifier id: "},
      {"{id:'a:b',operation:'add_value'}", "attribute modifier has no numeric amount"},
      {"{id:'a:b',amount:'1',operation:'add_value'}", "attribute modifier has no numeric amount"},
      {"{id:'a:b',amount:1.0d}", "attribute modifier has no operation"},
      {"{id:'a:b',amount:1.0d,operation:'multiply'}", "unsupported attribute operation multiply"},
  };
  for (const auto& [modifier, message] : cases) {
    const std::string error = error_of(
        attributes::read_saved(with_attributes("[{id:'gravity',modifiers:[" + modifier + "]}]"), "gravity", 0));
    EXPECT_TRUE(error.starts_with(message)) << error;
  }
}

// An empty player shows the base that each reader supplies by itself when nothing is saved.
TEST(Attributes, PerAttributeDefaults) {
  const NbtTag none = snbt("{}");
  // This is 0.42f widened to double; the double 0.42 would not compare equal.
  EXPECT_EQ(player_data::read_jump_strength(none)->base, 0.41999998688697815);
  EXPECT_EQ(player_data::read_gravity(none)->base, 0.08);
  EXPECT_EQ(player_data::read_attack_speed(none)->base, 4.0);
  const auto fall = player_data::read_fall_attributes(none);
  EXPECT_EQ(fall->first.base, 3.0);
  EXPECT_EQ(fall->second.base, 1.0);
  const auto armor = player_data::read_armor_attributes(none);
  EXPECT_EQ(armor->first.base, 0.0);
  EXPECT_EQ(armor->second.base, 0.0);
  const auto mining = player_data::read_mining_attributes(none);
  EXPECT_EQ(mining->block_break_speed.base, 1.0);
  EXPECT_EQ(mining->submerged_mining_speed.base, 0.2);
  EXPECT_EQ(player_data::read_max_health(none), 20.0);
  // A saved base of 0 comes back as 1, so it cannot give a player a maximum health of zero.
  EXPECT_EQ(player_data::read_max_health(with_attributes("[{id:'max_health',base:0.0d}]")), 1.0);

  // The walking speed replaces the base; the saved modifiers stay.
  const auto speed =
      player_data::read_movement_speed(snbt("{abilities:{walkSpeed:0.2f},attributes:[{id:'movement_speed',base:9.0d,"
                                            "modifiers:[{id:'a:b',amount:1.0d,operation:'add_value'}]}]}"));
  ASSERT_TRUE(speed);
  // walkSpeed is a float, and 0.2f widened differs from the double 0.2. The saved base of 9.0 must
  // not show through.
  EXPECT_EQ(speed->base, static_cast<double>(0.2f));
  EXPECT_EQ(speed->modifiers.size(), 1u);
  EXPECT_EQ(player_data::read_movement_speed(none)->base, static_cast<double>(0.1f));
}

// With no attributes, or none that match, the defaults 1.0 and 4.0 come back. A tag that is no
// list, or a matching entry without a base, gives nullopt. A base saved as a float is accepted,
// and the gravity entry may lack one because it is not asked for.
TEST(Attributes, AttackBases) {
  const std::vector<std::pair<std::string, SavedAttackBases>> cases = {
      {"{}", std::pair{1.0, 4.0}},
      {"{attributes:{}}", std::nullopt},
      {"{attributes:[{id:'attack_damage',base:3.0d},{id:'voxelmoor:attack_speed',base:1.5f}]}", std::pair{3.0, 1.5}},
      {"{attributes:[{id:'attack_damage'}]}", std::nullopt},
      {"{attributes:[{id:'gravity'},{id:'other:attack_damage'}]}", std::pair{1.0, 4.0}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(player_data::read_attack_bases(snbt(text)), expected) << text;
}

// Types are exact for luck: a duration of 5b and an amplifier of 1 are refused although the
// numbers would fit, and so is a flag of 2b. Unknown fields are refused in luck data, while the
// gravity entry may hold junk. Effects of other kinds still matter: 'voxelmoor:speed' and 'speed'
// clash as duplicates, and an effect of an unknown mod is refused, whereas glowing passes.
TEST(Attributes, StrictLuck) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{}", testing::kSuccess},
      {"{active_effects:[{id:'voxelmoor:glowing'},{id:'voxelmoor:luck',duration:-1,amplifier:1b,ambient:0b,"
       "hidden_effect:{duration:20,show_icon:1b}}],attributes:[{id:'luck',base:1.0d,"
       "modifiers:[{id:'a:b',amount:1.0d,operation:'add_value'}]},{id:'gravity',base:5.0d,junk:1}]}",
       testing::kSuccess},
      {"{active_effects:[]}", testing::kSuccess},
      {"{active_effects:5}", "active effects are not a list"},
      {"{active_effects:[1]}", "active effects are not compounds"},
      {"{active_effects:[{duration:1}]}", "effect id missing"},
      {"{active_effects:[{id:'Bad Id'}]}", "invalid resource path"},
      {"{active_effects:[{id:'othermod:luckier'}]}", "unknown status effect may affect luck"},
      {"{active_effects:[{id:'voxelmoor:speed'},{id:'speed'}]}", "duplicate status effect"},
      {"{active_effects:[{id:'luck',duration:-2}]}", "invalid luck effect duration"},
      {"{active_effects:[{id:'luck',duration:5b}]}", "invalid luck effect duration"},
      {"{active_effects:[{id:'luck',amplifier:1}]}", "invalid luck effect amplifier"},
      {"{active_effects:[{id:'unluck',ambient:2b}]}", "invalid luck effect flag"},
      {"{active_effects:[{id:'luck',color:1}]}", "unknown luck effect data"},
      {"{active_effects:[{id:'luck',hidden_effect:{id:'luck'}}]}", "unknown luck effect data"},
      {"{active_effects:[{id:'luck',hidden_effect:5}]}", "invalid luck effect"},
      {"{attributes:5}", "attributes are not a list"},
      {"{attributes:[1]}", "attributes are not compounds"},
      {"{attributes:[{id:'luck',x:1}]}", "unknown luck attribute data"},
      {"{attributes:[{id:'luck'},{id:'voxelmoor:luck'}]}", "duplicate luck attribute"},
      {"{attributes:[{id:'luck',base:'x'}]}", "invalid luck base"},
      {"{attributes:[{id:'luck',modifiers:5}]}", "invalid luck modifiers"},
      {"{attributes:[{id:'luck',modifiers:[1]}]}", "invalid luck modifiers"},
      {"{attributes:[{id:'luck',modifiers:[{id:'a:b',amount:1.0d,operation:'add_value',x:1}]}]}",
       "unknown luck modifier data"},
      {"{attributes:[{id:'luck',modifiers:[{amount:1.0d,operation:'add_value'}]}]}", "luck modifier id missing"},
      {"{attributes:[{id:'luck',modifiers:[{id:'a:b',amount:1.0d,operation:'add_value'},"
       "{id:'a:b',amount:1.0d,operation:'add_value'}]}]}",
       "duplicate luck modifier"},
      {"{attributes:[{id:'luck',modifiers:[{id:'a:b',operation:'add_value'}]}]}", "invalid luck modifier amount"},
      {"{attributes:[{id:'luck',modifiers:[{id:'a:b',amount:1.0d}]}]}", "luck modifier operation missing"},
      {"{attributes:[{id:'luck',modifiers:[{id:'a:b',amount:1.0d,operation:'x'}]}]}",
       "unsupported attribute operation x"},
      {"{attributes:[{id:'luck',modifiers:[{id:'voxelmoor:effect.luck',amount:1.0d,operation:'add_value'}]}]}",
       "persistent luck effect modifier cannot be reconciled"},
      {"{attributes:[{id:'luck',modifiers:[{id:'effect.unluck',amount:1.0d,operation:'add_value'}]}]}",
       "persistent luck effect modifier cannot be reconciled"},
  };
  for (const auto& [text, message] : cases) {
    const std::string error = error_of(player_data::read_luck(snbt(text)));
    EXPECT_TRUE(error.starts_with(message)) << text << ": " << error;
  }
  // 256 nested hidden effects pass, 257 do not.
  // Built in code: deeper than SNBT text nests.
  const auto nested = [](std::size_t levels) {
    // The innermost compound is itself a hidden effect, so wrapping it `levels` times gives levels
    // + 1 of them: 255 makes 256, which passes, and 256 makes 257, which does not. The outer
    // element with the id is not counted.
    NbtTag effect = snbt("{duration:1}");
    for (std::size_t i = 0; i < levels; ++i) effect = testing::Compound{{"hidden_effect", std::move(effect)}};
    const NbtTag element = testing::Compound{{"id", testing::str("luck")}, {"hidden_effect", std::move(effect)}};
    return testing::Compound{{"active_effects", testing::list(TagId::Compound, {element})}}.build();
  };
  EXPECT_EQ(error_of(player_data::read_luck(nested(255))), testing::kSuccess);
  EXPECT_EQ(error_of(player_data::read_luck(nested(256))), "luck effect nesting too deep");
  // Takes the second table entry by its index, so a case inserted before it would break this
  // check. Its active luck effect adds no modifier to the result; the one counted is a:b from the
  // saved attribute.
  const auto luck = player_data::read_luck(snbt(cases[1].first));
  ASSERT_TRUE(luck);
  EXPECT_EQ(luck->base, 1.0);
  EXPECT_EQ(luck->modifiers.size(), 1u);
}

// One list mixes a repeated effect, an effect without a slot, another namespace, a numeric id and
// a breathing effect, and each reader must pass over what is not its own without failing.
TEST(Attributes, SavedEffects) {
  const NbtTag player = snbt(
      "{active_effects:[{id:'voxelmoor:speed',amplifier:1b,duration:100},{id:'speed',amplifier:2b,duration:50,"
      "show_particles:0b,hidden_effect:{amplifier:0b,duration:400,ambient:1b}},{id:'glowing',duration:5},"
      "{id:'other:luck',duration:5},{id:5},{id:'water_breathing',duration:-1},{id:'luck',duration:7}]}");
  const auto active = player_data::read_active_effects(player);
  ASSERT_TRUE(active) << error_of(active);
  const auto& speed = active->slot(EffectSlotId::Speed).effect;
  ASSERT_TRUE(speed);
  // The values come from the later speed entry; the amplifier 1 and duration 100 of the earlier
  // one must be gone.
  EXPECT_EQ(speed->amplifier, 2);
  EXPECT_EQ(speed->duration, 50);
  // The order is ambient, particles, icon. No icon flag is saved, and it follows the particles:
  // show_particles:0b gives 0 for both, while the hidden effect below saves neither and gets 1 for
  // both.
  EXPECT_EQ(speed->flags, (std::array<std::uint8_t, 3>{0, 0, 0}));
  ASSERT_TRUE(speed->hidden);
  EXPECT_EQ(speed->hidden->duration, 400);
  EXPECT_EQ(speed->hidden->flags, (std::array<std::uint8_t, 3>{1, 1, 1}));
  EXPECT_FALSE(speed->hidden->hidden);
  EXPECT_EQ(active->slot(EffectSlotId::Luck).effect->duration, 7);
  // Speed and luck fill the two slots. Glowing, other:luck and the numeric id are skipped, and
  // water breathing is left to the other reader.
  EXPECT_EQ(std::ranges::count_if(active->slots, [](const EffectSlot& s) { return s.occupied(); }), 2);

  const auto breathing = player_data::read_breathing_effects(player);
  ASSERT_TRUE(breathing);
  EXPECT_EQ(breathing->slot(EffectSlotId::WaterBreathing).effect->duration, -1);
  EXPECT_FALSE(breathing->slot(EffectSlotId::ConduitPower).occupied());

  const std::vector<std::pair<std::string, std::string>> faults = {
      {"{active_effects:{}}", "active effects are not a list"},
      {"{active_effects:[1]}", "active effects are not a compound list"},
      {"{active_effects:[{id:'Bad Id'}]}", "invalid resource path: Bad Id"},
      {"{active_effects:[{id:'speed',duration:'x'}]}", "invalid duration"},
  };
  for (const auto& [text, message] : faults) {
    EXPECT_EQ(error_of(player_data::read_active_effects(snbt(text))), message) << text;
    // The breathing reader does not look into the data of a speed entry, so the bad duration
    // passes there. Faults in the list itself or in the syntax of an id stop both readers.
    EXPECT_EQ(error_of(player_data::read_breathing_effects(snbt(text))),
              text.find("speed") != std::string::npos ? testing::kSuccess : message)
        << text;
  }
  // An empty list is accepted, although it has no compound to show what its elements are.
  EXPECT_TRUE(player_data::read_active_effects(snbt("{active_effects:[]}")));
}

}  // namespace
}  // namespace loam
