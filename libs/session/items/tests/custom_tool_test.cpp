/*
 * These tests fix how compass targets, tool rules and loose NBT numbers are read from item
 * components. Readers return an optional that is empty for malformed input, and the tables of bad
 * inputs hold each rule in place. Positions and lodestone trackers are also written and read back,
 * so reader and writer must change together. The number helpers differ in how they round, wrap or
 * saturate, and the tests keep those differences apart.
 */
#include "session/items/custom_tool.h"

#include <gtest/gtest.h>

#include <limits>

#include "session/items/tests/item_test_support.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::snbt;

using testing::Compound;
using testing::list;
using testing::str;

// The case table further down binds references to these two constants, so they have to outlive it.
const ResourceId kNether{"voxelmoor", "the_nether"};
const ResourceId kOverworld{"voxelmoor", "overworld"};

TEST(CustomTool, GlobalPositions) {
  EXPECT_EQ(custom_tool::read_global_pos(snbt("{dimension:'the_nether',pos:[I;1,2,3]}")),
            (GlobalPos{kNether, {1, 2, 3}}));
  // Fractions are cut toward zero: 1.9 becomes 1 and -0.5 becomes 0, where rounding down would
  // give -1. Key order does not matter.
  EXPECT_EQ(custom_tool::read_global_pos(snbt("{pos:[1.9d,-0.5d,3.0d],dimension:'the_nether'}")),
            (GlobalPos{kNether, {1, 0, 3}}));
  EXPECT_EQ(custom_tool::read_global_pos(snbt("{dimension:'a:b',pos:[B;-1b,2b,3b]}"))->pos, (IVec3{-1, 2, 3}));
  // Longs keep their low 32 bits: 4294967297 is 2^32 + 1 and reads as 1.
  EXPECT_EQ(custom_tool::read_global_pos(snbt("{dimension:'a:b',pos:[L;4294967297L,2L,-3L]}"))->pos, (IVec3{1, 2, -3}));
  // A position needs a valid dimension id and exactly three numeric coordinates, with no other key
  // beside them.
  const std::string_view invalid[] = {
      "{dimension:'the_nether',pos:[I;1,2,3,4]}",
      "{pos:[I;1,2,3]}",
      "{dimension:'the_nether'}",
      "{dimension:'the_nether',pos:[I;1,2,3],type:1}",
      "{dimension:'Nether',pos:[I;1,2,3]}",
      "{dimension:1,pos:[I;1,2,3]}",
      "{dimension:'x',pos:['1','2','3']}",
      "{dimension:'x',pos:[]}",
      "{dimension:'x',pos:1}",
  };
  for (auto text : invalid) EXPECT_FALSE(custom_tool::read_global_pos(snbt(text))) << text;
  // The builder repeats 'pos' with the same value, and the duplicate alone is enough for refusal.
  const NbtTag repeated = Compound{}
                              .put("dimension", str("x"))
                              .put("pos", NbtTag(NbtIntArray{1, 2, 3}))
                              .put("pos", NbtTag(NbtIntArray{1, 2, 3}))
                              .build();
  EXPECT_FALSE(custom_tool::read_global_pos(repeated));
  const GlobalPos pos{kOverworld, {-5, 70, 12}};
  const NbtTag written = custom_tool::write_global_pos(pos);
  // Writing uses one fixed form, the full dimension id and an int array, whichever of the accepted
  // forms was read.
  EXPECT_EQ(written,
            (Compound{{"dimension", str("voxelmoor:overworld")}, {"pos", NbtTag(NbtIntArray{-5, 70, 12})}}).build());
  EXPECT_EQ(custom_tool::read_global_pos(written), pos);
}

TEST(CustomTool, LodestoneTrackers) {
  // An empty compound is valid and means no target with tracking on. The flag itself must be the
  // byte 0 or 1.
  EXPECT_EQ(custom_tool::read_lodestone_tracker(snbt("{}")), (LodestoneTracker{std::nullopt, true}));
  EXPECT_FALSE(custom_tool::read_lodestone_tracker(snbt("{tracked:2b}")));
  EXPECT_FALSE(custom_tool::read_lodestone_tracker(snbt("{tracked:1}")));
  EXPECT_FALSE(custom_tool::read_lodestone_tracker(snbt("{target:{}}")));
  EXPECT_FALSE(custom_tool::read_lodestone_tracker(snbt("{other:1b}")));
  EXPECT_FALSE(custom_tool::read_lodestone_tracker(str("x")));
  const auto untracked = custom_tool::read_lodestone_tracker(snbt("{tracked:0b}"));
  ASSERT_TRUE(untracked);
  EXPECT_EQ(custom_tool::write_lodestone_tracker(*untracked), snbt("{tracked:0b}"));
  // Tracking on is the default and is left out when written, so '{tracked:1b}' comes back as '{}',
  // while 0b above is kept.
  EXPECT_EQ(custom_tool::write_lodestone_tracker(*custom_tool::read_lodestone_tracker(snbt("{tracked:1b}"))),
            snbt("{}"));
  const LodestoneTracker targeted{GlobalPos{kNether, {1, 2, 3}}, true};
  EXPECT_EQ(custom_tool::read_lodestone_tracker(custom_tool::write_lodestone_tracker(targeted)), targeted);
}

TEST(CustomTool, LostTargetsAreForgottenOnlyInTheirDimension) {
  const LodestoneTracker tracked{GlobalPos{kOverworld, {30000000, 64, 0}}, true};
  struct Case {
    LodestoneTracker tracker;
    const ResourceId& dimension;
    bool in_world;
    bool lodestone_present;
    bool cleared;
  };
  // A target is cleared when it is tracked, lies in the given dimension, and is either outside the
  // world or without its lodestone. Changing the dimension or switching tracking off keeps it, as
  // rows four and five show.
  const Case cases[] = {
      {tracked, kOverworld, false, false, true},
      {tracked, kOverworld, true, true, false},
      {tracked, kOverworld, true, false, true},
      {tracked, kNether, false, false, false},
      {LodestoneTracker{tracked.target, false}, kOverworld, false, false, false},
      {LodestoneTracker{}, kOverworld, false, false, false},
  };
  for (const auto& c : cases) {
    // clear_lost_target changes its argument, so it works on a copy and the case stays intact for
    // the comparison below.
    LodestoneTracker t = c.tracker;
    EXPECT_EQ(custom_tool::clear_lost_target(t, c.dimension, c.in_world, c.lodestone_present), c.cleared);
    EXPECT_EQ(t.target.has_value(), c.tracker.target.has_value() && !c.cleared);
  }
}

TEST(CustomTool, KeysAndBlockReferences) {
  constexpr std::array<std::string_view, 2> allowed = {"a", "b"};
  // Keys may come in any order and may be missing, but an unlisted key, a repeated key or a tag
  // that is not a compound fails.
  EXPECT_TRUE(custom_tool::check_known_keys(snbt("{b:1,a:2}"), allowed));
  EXPECT_TRUE(custom_tool::check_known_keys(snbt("{}"), allowed));
  EXPECT_FALSE(custom_tool::check_known_keys(snbt("{a:1,c:2}"), allowed));
  EXPECT_FALSE(custom_tool::check_known_keys(Compound{}.put("a", NbtTag(1)).put("a", NbtTag(1)).build(), allowed));
  EXPECT_FALSE(custom_tool::check_known_keys(NbtTag(1), allowed));

  // A leading '#' sets the tag flag and is stripped from the stored id. Without it the value is a
  // block id, with the default namespace added if missing.
  EXPECT_EQ(custom_tool::read_block_reference(str("#voxelmoor:mineable/axe")),
            (BlockReference{true, "voxelmoor:mineable/axe"}));
  EXPECT_EQ(custom_tool::read_block_reference(str("stone")), (BlockReference{false, "voxelmoor:stone"}));
  EXPECT_FALSE(custom_tool::read_block_reference(str("#")));
  EXPECT_FALSE(custom_tool::read_block_reference(str("Stone")));
  // 0xD800 is half of a surrogate pair and no character by itself, so the text cannot be an id.
  EXPECT_FALSE(custom_tool::read_block_reference(NbtTag(TarnString(1, char16_t(0xD800)))));
}

TEST(CustomTool, NumericReaders) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Integer tags keep their low eight bits, unsigned: 256 becomes 0, the byte -1 becomes 255 and
  // 0x1FF becomes 255. Floating values are rounded down instead, so -1.5f gives -2, and NaN gives
  // 0.
  EXPECT_EQ(custom_tool::nbt_number_as_i32(NbtTag(256)), 0);
  EXPECT_EQ(custom_tool::nbt_number_as_i32(NbtTag(1.5)), 1);
  EXPECT_EQ(custom_tool::nbt_number_as_i32(NbtTag(-1.5f)), -2);
  EXPECT_EQ(custom_tool::nbt_number_as_i32(NbtTag(std::int8_t{-1})), 255);
  EXPECT_EQ(custom_tool::nbt_number_as_i32(NbtTag(std::int64_t{0x1FF})), 255);
  EXPECT_EQ(custom_tool::nbt_number_as_i32(NbtTag(nan)), 0);
  EXPECT_FALSE(custom_tool::nbt_number_as_i32(str("1")));

  // This reader keeps 32 bits, so 2^32 + 16 becomes 16. Doubles out of range stop at the limit
  // instead of wrapping, and -2.9f is cut toward zero to -2, unlike the reader above.
  EXPECT_EQ(custom_tool::component_number_i32(NbtTag(std::int64_t{4294967312})), 16);
  EXPECT_EQ(custom_tool::component_number_i32(NbtTag(3e10)), 2147483647);
  EXPECT_EQ(custom_tool::component_number_i32(NbtTag(nan)), 0);
  EXPECT_EQ(custom_tool::component_number_i32(NbtTag(-2.9f)), -2);
  EXPECT_EQ(custom_tool::component_number_i64(NbtTag(std::int64_t{4294967312})), 4294967312);
  EXPECT_EQ(custom_tool::component_number_i64(NbtTag(-1e300)), std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(custom_tool::component_number_i64(NbtTag(NbtIntArray{})));

  // 16777217 is 2^24 + 1, which a float cannot hold, so it rounds to 16777216 and is still
  // accepted. 1e39 lies beyond the float range and NaN is no usable value, so both are refused.
  EXPECT_EQ(custom_tool::component_f32(NbtTag(std::int64_t{16777217})), 16777216.0f);
  EXPECT_FALSE(custom_tool::component_f32(NbtTag(1e39)));
  EXPECT_FALSE(custom_tool::component_f32(NbtTag(nan)));
}

TEST(CustomTool, ToolComponents) {
  const auto tool = tools::decode_tool_component(
      snbt("{rules:[{blocks:'#voxelmoor:mineable/pickaxe',speed:6.0f,correct_for_drops:1b},"
           "{blocks:['stone','voxelmoor:dirt']}],default_mining_speed:0.5,damage_per_block:2b,"
           "can_destroy_blocks_in_creative:0b}"));
  ASSERT_TRUE(tool);
  ASSERT_EQ(tool->rules.size(), 2u);
  // A '#' reference is stored as the rule's tag without the sign, leaving the block list empty.
  // The second rule is the reverse, and its missing speed and drops flag stay unset, not filled
  // with defaults.
  EXPECT_EQ(tool->rules[0], (ToolRule{"voxelmoor:mineable/pickaxe", {}, 6.0f, true}));
  EXPECT_EQ(tool->rules[1],
            (ToolRule{std::nullopt, {"voxelmoor:stone", "voxelmoor:dirt"}, std::nullopt, std::nullopt}));
  EXPECT_EQ(tool->default_mining_speed, 0.5f);
  EXPECT_EQ(tool->damage_per_block, 2u);
  EXPECT_FALSE(tool->can_destroy_blocks_in_creative);
  // An empty rules list is enough to be valid and equals a default ToolComponent. Leaving rules
  // out is refused, as the first entry of the table below shows.
  EXPECT_EQ(tools::decode_tool_component(snbt("{rules:[]}")), ToolComponent{});
  EXPECT_EQ(tools::decode_tool_component(snbt("{rules:[{blocks:'stone'}]}"))->rules[0].blocks,
            std::vector<std::string>{"voxelmoor:stone"});

  // A rule needs blocks and a speed above zero, and a tag may stand alone but not inside a list.
  // One bad rule refuses the whole component.
  const std::string_view unreadable[] = {
      "{}",
      "{rules:[{blocks:'stone',speed:0}]}",
      "{rules:[{blocks:'stone',speed:-1}]}",
      "{rules:[{blocks:['#voxelmoor:logs']}]}",
      "{rules:[{blocks:'stone',other:1}]}",
      "{rules:[{speed:1}]}",
      "{rules:[{blocks:1}]}",
      "{rules:[{blocks:'stone',correct_for_drops:2b}]}",
      "{rules:[1]}",
      "{rules:[],unknown:1}",
      "{rules:[],default_mining_speed:1e39}",
      "{rules:[],damage_per_block:-1}",
      "{rules:[],can_destroy_blocks_in_creative:1}",
  };
  for (auto text : unreadable) EXPECT_FALSE(tools::decode_tool_component(snbt(text))) << text;
}

}  // namespace
}  // namespace loam
