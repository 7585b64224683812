/*
 * These tests pin what item stacks give when eaten or drunk and how the components behind that are
 * read. The first two cases go through summary, which wraps an id and a patch in a stack, so
 * built-in item values and patch values are merged before the check. The later cases call the
 * component readers directly with NBT parsed from text, where an empty optional or a false return
 * means the input was refused. Most reader cases come in pairs: an accepted form with its exact
 * fields, then a table of inputs that must fail.
 */
#include "session/items/consumables.h"

#include <gtest/gtest.h>

#include "session/items/tests/item_test_support.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::snbt;

using testing::Compound;
using testing::str;

// The 64 and 1 are the same for each id, so two stacks built here differ just in id and patch.
ItemStack consumables_stack(std::string_view id, std::string_view patch) {
  return ItemStack{std::string(id), snbt(patch), 64, 1};
}

// The default patch "{}" overrides nothing, so a call with just an id shows the item's built-in
// values.
std::optional<ConsumableSummary> summary(std::string_view id, std::string_view patch = "{}") {
  return items::consumable_of_stack(consumables_stack(id, patch));
}

// Durations of the stack's potion effects, or none when they cannot be worked out.
std::optional<std::vector<std::int32_t>> durations(std::string_view patch) {
  // The empty optional has to stay apart from an empty vector: "{}" works out to zero effects,
  // while a refused patch has no answer at all. Folding the two together would hide refusals from
  // the tests below.
  const auto effects = items::potion_effects_of_stack(snbt(patch));
  if (!effects) return std::nullopt;
  std::vector<std::int32_t> out;
  for (const auto& e : *effects) out.push_back(e.duration);
  return out;
}

TEST(Consumables, DefaultFoods) {
  // Bread gives 5 nutrition, 6.0 saturation and takes 32 ticks. The last two fields are 0 and 1
  // for food that is eaten, and swap to 1 and 0 for the honey bottle below.
  EXPECT_EQ(summary("voxelmoor:bread"), (ConsumableSummary{5, 6.0f, 32, ConsumableSound::Eat, 0, 1}));
  // EXPECT_EQ compares floats exactly, with no tolerance. 14.400001f is the next float above
  // 14.4f, so the literal must keep its last digit.
  EXPECT_EQ(summary("voxelmoor:golden_carrot")->saturation, 14.400001f);
  EXPECT_EQ(summary("voxelmoor:dried_kelp")->consume_ticks, 16);
  EXPECT_EQ(summary("voxelmoor:honey_bottle"), (ConsumableSummary{6, 1.2f, 40, ConsumableSound::HoneyDrink, 1, 0}));
  EXPECT_FALSE(summary("voxelmoor:stone"));
  // The lookup needs the full id with its namespace. A bare "bread" finds nothing, unlike the ids
  // inside components, where a missing namespace is filled in.
  EXPECT_FALSE(items::food_defaults("bread"));
  EXPECT_EQ(items::food_defaults("voxelmoor:cod")->saturation, 0.4f);
}

TEST(Consumables, PatchesChangeWhatAStackGives) {
  // Food values alone do not make an item edible. Stone has no consumable component of its own, so
  // the patch has to bring both, as the next check does.
  EXPECT_FALSE(summary("voxelmoor:stone", "{'voxelmoor:food':{nutrition:3,saturation:1.5f}}"));
  // An empty consumable component still supplies defaults: 32 ticks and the eating sound, joined
  // with the patch's nutrition and saturation.
  EXPECT_EQ(summary("voxelmoor:stone", "{'voxelmoor:food':{nutrition:3,saturation:1.5f},'voxelmoor:consumable':{}}"),
            (ConsumableSummary{3, 1.5f, 32, ConsumableSound::Eat, 0, 1}));
  // A leading '!' on a key removes the item's built-in component, so the apple loses its food and
  // with it the summary.
  EXPECT_FALSE(summary("voxelmoor:apple", "{'!voxelmoor:food':{}}"));
  // The patch replaces the timing, 0.5 seconds times 20 ticks per second being 10, while nutrition
  // 4 and saturation 2.4 still come from the apple itself.
  EXPECT_EQ(summary("voxelmoor:apple", "{'voxelmoor:consumable':{consume_seconds:0.5}}"),
            (ConsumableSummary{4, 2.4f, 10, ConsumableSound::Eat, 0, 1}));
  // A consumable component always sounds like eating.
  EXPECT_EQ(summary("voxelmoor:honey_bottle", "{'voxelmoor:consumable':{}}")->sound_kind, ConsumableSound::Eat);
  // Naming an animation yields no summary at all, not one with default values. The same holds for
  // a potion patched with food and a milk bucket patched with a consumable.
  EXPECT_FALSE(summary("voxelmoor:apple", "{'voxelmoor:consumable':{animation:'drink'}}"));
  EXPECT_FALSE(summary("voxelmoor:potion", "{'voxelmoor:food':{nutrition:1,saturation:1}}"));
  EXPECT_FALSE(summary("voxelmoor:milk_bucket", "{'voxelmoor:consumable':{}}"));
  // Unpatched potions and milk share one summary: no nutrition, no saturation, 32 ticks and the
  // drinking sound.
  const ConsumableSummary drink{0, 0.0f, 32, ConsumableSound::Drink, 1, 0};
  EXPECT_EQ(summary("voxelmoor:potion"), drink);
  EXPECT_EQ(summary("voxelmoor:milk_bucket"), drink);
  // The contents are well formed, but the effects of 'strength' cannot be worked out, so the stack
  // gets no summary. PotionEffectsAndScale checks the same refusal on the effects themselves.
  EXPECT_FALSE(summary("voxelmoor:potion", "{'voxelmoor:potion_contents':'strength'}"));
}

TEST(Consumables, FoodAndConsumableComponents) {
  // Saturation may be negative, while the table below refuses a nutrition of -1.
  EXPECT_EQ(items::read_food(snbt("{nutrition:2,saturation:-1.5,can_always_eat:1b}")),
            (FoodProperties{2, -1.5f, true}));
  // Nutrition and saturation are both required, unknown keys are refused, a flag byte must be 0 or
  // 1, and 1e300 is a finite double too large for a float.
  const std::string_view invalid_foods[] = {
      "{}",
      "{nutrition:2}",
      "{saturation:1}",
      "{nutrition:-1,saturation:1}",
      "{nutrition:1,saturation:1,x:1}",
      "{nutrition:1,saturation:1,can_always_eat:2b}",
      "{nutrition:1,saturation:1e300}",
  };
  for (auto text : invalid_foods) EXPECT_FALSE(items::read_food(snbt(text))) << text;

  // An empty ticks value marks an input that must be judged invalid.
  struct Seconds {
    std::string_view value;
    std::optional<std::int32_t> ticks;
  };
  // Seconds times 20 gives ticks, so 1.6 becomes 32. Negative zero counts as zero. 3e9 seconds
  // would be 6e10 ticks and is held at the largest 32-bit value, whereas 1e300 is refused
  // outright.
  const Seconds seconds[] = {{"1.6f", 32},        {"1.6", 32},          {"0", 0},
                             {"-0.0", 0},         {"-1", std::nullopt}, {"1e300", std::nullopt},
                             {"3e9", 2147483647}, {"'1'", std::nullopt}};
  for (const auto& s : seconds) {
    const auto check = items::consumable_valid(snbt("{consume_seconds:" + std::string(s.value) + "}"));
    // The tick count is compared just when the check succeeded, so nothing is asserted about
    // consume_ticks on invalid input.
    EXPECT_EQ(check.valid ? std::optional(check.consume_ticks) : std::nullopt, s.ticks) << s.value;
  }
  EXPECT_EQ(items::consumable_valid(snbt("{}")).consume_ticks, 32);
  // The int 1 is no substitute for the byte 1b here; flags have to be stored as bytes.
  EXPECT_FALSE(items::consumable_valid(snbt("{has_consume_particles:1}")).valid);
}

TEST(Consumables, ConsumeEffects) {
  // Types and effect ids may omit the namespace, and remove_effects takes either a single id or a
  // list. Its unknown key 'extra' is tolerated, while apply_effects and clear_all_effects refuse
  // one in the table below.
  const auto effects =
      items::read_consumable(snbt("{on_consume_effects:["
                                  "{type:'apply_effects',effects:[{id:'speed',duration:20}],probability:0.5f},"
                                  "{type:'voxelmoor:remove_effects',effects:'poison',extra:1},"
                                  "{type:'remove_effects',effects:['hunger','voxelmoor:levitation']},"
                                  "{type:'clear_all_effects'}]}"),
                             true);
  ASSERT_TRUE(effects);
  ASSERT_EQ(effects->effects.size(), 4u);
  // EffectInstance lists duration, amplifier, id, ambient, show_particles and show_icon, so the
  // trailing 0, 1, 1 are the defaults for an effect that names no flags.
  EXPECT_EQ(std::get<ApplyEffects>(effects->effects[0]),
            (ApplyEffects{{EffectInstance{20, 0, EffectId::Speed, 0, 1, 1}}, 0.5f}));
  EXPECT_EQ(std::get<RemoveEffects>(effects->effects[1]).effects, std::vector{EffectId::Poison});
  EXPECT_EQ(std::get<RemoveEffects>(effects->effects[2]).effects,
            (std::vector{EffectId::Hunger, EffectId::Levitation}));
  EXPECT_TRUE(std::holds_alternative<ClearAllEffects>(effects->effects[3]));
  // With false as the second argument the list is still parsed, but the result holds no effects.
  // The caller learns validity and must not read the empty list as "no effects".
  EXPECT_TRUE(
      items::read_consumable(snbt("{on_consume_effects:[{type:'clear_all_effects'}]}"), false)->effects.empty());

  // Probability has to lie within 0 and 1: 1.0000001f is the first float above 1 and already
  // fails. An empty effects list is allowed, so the entries using one fail for their other field.
  const std::string_view invalid[] = {
      "{type:'clear_all_effects',x:1}",
      "{type:'apply_effects'}",
      "{type:'apply_effects',effects:[],probability:1.0000001f}",
      "{type:'apply_effects',effects:[],probability:-0.1}",
      "{type:'apply_effects',effects:[],x:1}",
      "{type:'apply_effects',effects:[{id:'luck'}]}",
      "{type:'remove_effects',effects:['luck']}",
      "{type:'remove_effects'}",
      "{type:'teleport'}",
      "{effects:[]}",
  };
  // Passing false shows that entries are fully checked even when they are not kept.
  for (auto text : invalid) {
    const std::string value = "{on_consume_effects:[" + std::string(text) + "]}";
    EXPECT_FALSE(items::read_consumable(snbt(value), false)) << text;
  }
  // Negative zero compares equal to zero, so it passes the lower bound that -0.1 fails.
  EXPECT_TRUE(
      items::read_consumable(snbt("{on_consume_effects:[{type:'apply_effects',effects:[],probability:-0.0}]}"), false));
}

TEST(Consumables, EffectInstances) {
  EXPECT_EQ(items::read_effect_instance(snbt("{id:'voxelmoor:regeneration'}")),
            (EffectInstance{0, 0, EffectId::Regeneration, 0, 1, 1}));
  // The amplifier keeps its low eight bits: 256 becomes 0 and -1 becomes 255. Duration -1 is
  // accepted, but -2 below is not.
  EXPECT_EQ(items::read_effect_instance(snbt("{id:'speed',amplifier:256,duration:-1}"))->amplifier, 0);
  EXPECT_EQ(items::read_effect_instance(snbt("{id:'speed',amplifier:-1}"))->amplifier, 255);
  // When show_icon is absent it follows show_particles, so turning particles off hides the icon
  // too. The next check sets show_icon itself and keeps it on.
  EXPECT_EQ(items::read_effect_instance(snbt("{id:'speed',show_particles:0b}")),
            (EffectInstance{0, 0, EffectId::Speed, 0, 0, 0}));
  EXPECT_EQ(items::read_effect_instance(snbt("{id:'speed',show_particles:0b,show_icon:1b,ambient:1b}")),
            (EffectInstance{0, 0, EffectId::Speed, 1, 0, 1}));
  EXPECT_FALSE(items::read_effect_instance(snbt("{id:'speed',duration:-2}")));
  EXPECT_FALSE(items::read_effect_instance(snbt("{id:'other:speed'}")));
  EXPECT_FALSE(items::read_effect_instance(snbt("{duration:5}")));
  EXPECT_FALSE(items::read_effect_instance(snbt("{}")));
  std::vector<EffectId> ids;
  // A true return says the name was accepted, not that the vector grew: ids stays empty after this
  // call.
  EXPECT_TRUE(items::push_effect_id(str("breath_of_the_nautilus"), ids, false));
  EXPECT_TRUE(ids.empty());
  EXPECT_FALSE(items::push_effect_id(NbtTag(1), ids, true));
}

TEST(Consumables, PotionEffectsAndScale) {
  // A patch without potion contents has a known answer, an empty list.
  EXPECT_EQ(durations("{}"), std::vector<std::int32_t>{});
  EXPECT_EQ(durations("{'voxelmoor:potion_contents':'voxelmoor:strong_swiftness'}"), std::vector{1800});
  const auto strong = items::potion_effects_of_stack(snbt("{'voxelmoor:potion_contents':'strong_swiftness'}"));
  EXPECT_EQ(strong->front(), (EffectInstance{1800, 1, EffectId::Speed, 0, 1, 1}));
  const auto scaled = [](std::string_view scale) {
    return durations("{'voxelmoor:potion_contents':'strong_swiftness','voxelmoor:potion_duration_scale':" +
                     std::string(scale) + "}");
  };
  // The scale multiplies the base 1800 ticks: 0.5 gives 900. 0.0001 would give 0.18, which is
  // raised to 1, and negative zero also ends at 1 instead of being refused like -1.
  EXPECT_EQ(scaled("0.5f"), std::vector{900});
  EXPECT_EQ(scaled("0.0001"), std::vector{1});
  EXPECT_EQ(scaled("-0.0"), std::vector{1});
  EXPECT_FALSE(scaled("-1"));
  EXPECT_FALSE(scaled("'x'"));
  // The potion's own effects come first, then the custom ones in their written order. A duration
  // of 0 stays 0 and is not raised to 1, and -1 passes through unscaled.
  EXPECT_EQ(durations("{'voxelmoor:potion_contents':{potion:'turtle_master',custom_effects:[{id:'speed'},"
                      "{id:'speed',duration:-1}]},'voxelmoor:potion_duration_scale':0.5}"),
            (std::vector{200, 200, 0, -1}));
  // 'strength' passes potion_contents_valid in the next test yet has no durations here, so valid
  // contents do not guarantee that the effects are known.
  EXPECT_FALSE(durations("{'voxelmoor:potion_contents':'strength'}"));
  EXPECT_FALSE(durations("{'voxelmoor:potion_contents':'luck'}"));
  EXPECT_EQ(items::potion_base_effects(std::nullopt), std::vector<EffectInstance>{});
}

TEST(Consumables, PotionContents) {
  const auto contents = items::read_potion_contents(
      snbt("{'voxelmoor:potion_contents':{potion:'water',custom_color:5,custom_name:'n',custom_effects:[]}}"));
  ASSERT_TRUE(contents);
  // The bare name 'water' is stored with the default namespace.
  EXPECT_EQ(contents->potion, (ResourceId{"voxelmoor", "water"}));
  EXPECT_EQ(contents->custom_color, 5);
  EXPECT_EQ(contents->custom_name, tarn::from_str("n"));
  // Each entry breaks one rule: wrong tag type, foreign namespace, unknown key, wrong field type,
  // or a custom effect whose id is not known.
  const std::string_view invalid[] = {
      "1",
      "'other:water'",
      "{potion:'water',potion2:1}",
      "{custom_color:'red'}",
      "{custom_name:1}",
      "{custom_effects:[{id:'luck'}]}",
      "{potion:1}",
  };
  for (auto text : invalid) {
    const std::string value = "{'voxelmoor:potion_contents':" + std::string(text) + "}";
    EXPECT_FALSE(items::potion_contents_valid(snbt(value))) << text;
  }
  // The builder puts the same key in twice. Repetition is refused even though both values agree.
  const NbtTag twice = Compound{
      {"voxelmoor:potion_contents", Compound{}.put("potion", str("water")).put("potion", str("water")).build()}};
  EXPECT_FALSE(items::potion_contents_valid(twice));
  EXPECT_TRUE(items::potion_contents_valid(snbt("{'voxelmoor:potion_contents':'strength'}")));

  // The check builds nothing for short ASCII names; it must answer as the reader does.
  const std::string_view mixed[] = {
      "'long_night_vision'",
      "'voxelmoor:long_night_vision'",
      "':swiftness'",
      "'voxelmoor:'",
      "'othermod:swiftness'",
      "'Swiftness'",
      "'voxelmoor:swift ness'",
      "'voxelmoor:a/../swiftness'",
      "'sw\u00e9ftness'",
      "'water'",
      "{potion:'strong_poison',custom_color:2b}",
      "{potion:'voxelmoor:luckless'}",
      "{}",
      "{custom_name:'x'}",
      "{potion:'voxelmoor:voxelmoor:water'}",
      "'voxelmoor:long_night_vision_long_night_vision_long_night_vision_long_night_vision'"};
  for (auto text : mixed) {
    const NbtTag patch = snbt("{'voxelmoor:potion_contents':" + std::string(text) + "}");
    // The loop demands agreement, not a particular answer, so it would also pass if both functions
    // refused a name. The check after the loop therefore pins 'long_night_vision' as valid.
    EXPECT_EQ(items::potion_contents_valid(patch), items::read_potion_contents(patch).has_value()) << text;
  }
  EXPECT_TRUE(items::potion_contents_valid(snbt("{'voxelmoor:potion_contents':'long_night_vision'}")));

  // A custom colour leaves it plain water, a custom effect does not, and contents without a potion
  // are not water at all.
  EXPECT_TRUE(items::is_plain_water_potion(snbt("{'voxelmoor:potion_contents':{potion:'water',custom_color:1}}")));
  EXPECT_FALSE(items::is_plain_water_potion(
      snbt("{'voxelmoor:potion_contents':{potion:'water',custom_effects:[{id:'speed'}]}}")));
  EXPECT_FALSE(items::is_plain_water_potion(snbt("{'voxelmoor:potion_contents':{}}")));

  // The name is returned as written, with no check of its characters and no namespace added.
  // Callers must not take it for a valid id.
  EXPECT_EQ(items::potion_name(str("anything at all")), tarn::from_str("anything at all"));
  EXPECT_EQ(items::potion_name(snbt("{potion:'x'}")), tarn::from_str("x"));
  EXPECT_FALSE(items::potion_name(snbt("{potion:1}")));

  // Equality works on the contents as read, so the short string form equals the compound form with
  // the full id. Two patches that both lack the component are not equal.
  EXPECT_TRUE(items::potion_contents_eq(snbt("{'voxelmoor:potion_contents':'water'}"),
                                        snbt("{'voxelmoor:potion_contents':{potion:'voxelmoor:water'}}")));
  EXPECT_FALSE(items::potion_contents_eq(snbt("{'voxelmoor:potion_contents':{custom_color:1}}"),
                                         snbt("{'voxelmoor:potion_contents':{custom_color:2}}")));
  EXPECT_FALSE(items::potion_contents_eq(snbt("{}"), snbt("{}")));
}

TEST(Consumables, PotionTint) {
  struct Case {
    std::string_view contents;
    std::optional<std::uint32_t> tint;
  };
  // A custom colour wins over the potion's and keeps its low 24 bits: 20207224 is 0x1345678,
  // giving 0x345678. A custom effect shifts the tint unless its particles are off. 'strength' has
  // a tint although its durations cannot be worked out.
  const Case cases[] = {
      {"'swiftness'", 0x33EBFF},
      {"'turtle_master'", 0x8D82E6},
      {"'water'", std::nullopt},
      {"'strength'", 0xFFC700},
      {"{potion:'swiftness',custom_color:20207224}", 0x345678},
      {"{potion:'swiftness',custom_effects:[{id:'poison',amplifier:1}]}", 0x6BBB97},
      {"{potion:'swiftness',custom_effects:[{id:'poison',show_particles:0b}]}", 0x33EBFF},
      {"{custom_effects:[{id:'hunger'}]}", 0x587653},
      {"'luck'", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string patch = "{'voxelmoor:potion_contents':" + std::string(c.contents) + "}";
    EXPECT_EQ(items::potion_tint_color(snbt(patch)), c.tint) << c.contents;
  }
}

TEST(Consumables, UseRemainder) {
  // A bare id string means one item, and the stack's maximum of 64 is filled in for the bowl.
  const auto bowl = items::read_use_remainder(str("voxelmoor:bowl"));
  ASSERT_TRUE(bowl);
  EXPECT_EQ(bowl->id, "voxelmoor:bowl");
  EXPECT_EQ(bowl->count, 1);
  EXPECT_EQ(bowl->max_stack_size, 64u);
  EXPECT_EQ(items::read_use_remainder(snbt("{id:'bowl',count:3}"))->id, "voxelmoor:bowl");
  // The count is checked against the item: three bowls pass, but 100 bowls and two shears do not.
  EXPECT_FALSE(items::read_use_remainder(snbt("{id:'bowl',count:100}")));
  EXPECT_FALSE(items::read_use_remainder(snbt("{id:'shears',count:2}")));
  EXPECT_FALSE(items::read_use_remainder(snbt("{count:1}")));
  EXPECT_FALSE(items::read_use_remainder(snbt("{id:'bowl',extra:1}")));
  // A remainder may not carry a remainder of its own, and an unknown component refuses the whole
  // value.
  EXPECT_FALSE(items::read_use_remainder(snbt("{id:'bowl',components:{'voxelmoor:use_remainder':'bowl'}}")));
  EXPECT_FALSE(items::read_use_remainder(snbt("{id:'bowl',components:{'voxelmoor:unknown':1}}")));
  EXPECT_FALSE(items::read_use_remainder(str("not an id")));
  const auto named = items::read_use_remainder(snbt("{id:'bowl',components:{'voxelmoor:custom_data':{a:1}}}"));
  ASSERT_TRUE(named);
  // An accepted component stays on the resulting stack.
  EXPECT_TRUE(named->components.compound_get("voxelmoor:custom_data"));
}

}  // namespace
}  // namespace loam
