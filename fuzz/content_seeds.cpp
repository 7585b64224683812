// The seed corpora of the readers of game and pack content, saved item stacks and players, sounds,
// shaders and chat lines: documents of each kind written inline or by the test builders, and the
// malformed shapes their tests use. A harness that reads several files takes them as one input whose
// parts are cut at `kPartSeparator`.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/scratch_resources.h"
#include "fuzz/seed_corpus.h"
#include "fuzz/synthetic_image.h"
#include "gpu/wgsl/includes.h"
#include "testing/nbt_builder.h"
#include "testing/ogg_vorbis.h"
#include "testing/png.h"

namespace loam::fuzz {
namespace {

using testing::Compound;
using testing::list;
using testing::nbt_bytes;
using testing::str;

// Each string is one whole input, so a document set of several files has to be joined with parts()
// before it comes here. Seeds are named by position, seed_0, seed_1 and so on, and the count
// starts again at every call: a second call for the same harness would repeat the names, and a
// seed put in the middle renumbers those after it.
void add_all(const Corpus& c, std::string_view harness, std::initializer_list<std::string> inputs) {
  std::size_t n = 0;
  for (const std::string& input : inputs) c.add(harness, fmt::format("seed_{}", n++), input);
}

// Ids appear both bare ("stone") and with their namespace ("voxelmoor:oak_log"), and entries both
// as strings and as objects with "required", so both spellings of each are reached.
void tag_seeds(const Corpus& c) {
  // The references run from #a to #d. With the parts standing as those tags in order, seed_5 is a
  // tag that names itself and seed_6 a ring, a to b to c to d and back to a. seed_2 names absent
  // entries that are optional, while seed_8 names absent ones that are required or plain. seed_7
  // holds four different faults: an upper-case id, a number as a value, a string for "replace",
  // and an object left open.
  add_all(c, "tags",
          {parts({R"({"values":["stone","#voxelmoor:b",{"id":"dirt","required":false}]})",
                  R"({"replace":true,"values":["voxelmoor:oak_log","#c"]})", R"({"values":[]})",
                  R"({"values":[{"id":"#voxelmoor:a","required":false}]})"}),
           parts({R"({"values":["voxelmoor:stone","dirt"]})", R"({"values":["#a","oak_log"]})"}),
           parts({R"({"values":[{"id":"voxelmoor:missing","required":false},"stone"]})",
                  R"({"replace":false,"values":["#voxelmoor:a",{"id":"#voxelmoor:absent","required":false}]})",
                  R"({"values":["#b","#a"]})"}),
           parts({R"({"replace":true,"values":[]})", R"({"values":["oak_log"]})", R"({"values":["#a","#b"]})",
                  R"({"values":["#c","dirt","#a"]})"}),
           parts({R"({"values":["stone"]})", R"({"values":["dirt"]})", R"({"values":["oak_log"]})",
                  R"({"values":["#a","#b","#c"]})"}),
           parts({R"({"values":["#voxelmoor:a"]})"}),
           parts({R"({"values":["#b"]})", R"({"values":["#c"]})", R"({"values":["#d"]})", R"({"values":["#a"]})"}),
           parts({R"({"values":["Stone"]})", R"({"values":[1]})", R"({"replace":"yes"})", "{"}),
           parts({R"({"values":["voxelmoor:missing"]})", R"({"values":[{"id":"#missing","required":true}]})"})});
}

// The JSON is cut into adjacent raw literals that the compiler joins with nothing between them, so
// a comma that belongs at a break must stand inside one of the two pieces. The sequence of a
// closing parenthesis and a quote ends a raw literal and so cannot occur in the JSON itself.
void loot_seeds(const Corpus& c) {
  // Block tables: conditions of every kind (one each, the lists as "all_of"/"any_of"), the modifiers,
  // alternatives, and a predicate file named by id.
  constexpr std::string_view kStone =
      R"({"type":"voxelmoor:block","random_sequence":"voxelmoor:blocks/stone","pools":[{"rolls":1,"bonus_rolls":0,)"
      R"("entries":[{"type":"voxelmoor:alternatives","children":[{"type":"voxelmoor:item","name":"stone",)"
      R"("condition":{"type":"voxelmoor:match_tool","predicate":{"items":["diamond_pickaxe","stick"],)"
      R"("count":{"min":1,"max":64},"predicates":{"voxelmoor:enchantments":[{"enchantments":"silk_touch",)"
      R"("levels":{"min":1}},{"enchantments":["fortune","voxelmoor:unbreaking"],"levels":3}]}}}},)"
      R"({"type":"voxelmoor:item","name":"cobblestone","weight":3,"quality":1,"modifier":[)"
      R"({"type":"voxelmoor:apply_bonus","enchantment":"fortune","formula":"voxelmoor:ore_drops"},)"
      R"({"type":"voxelmoor:explosion_decay"}]}]}],"condition":{"type":"voxelmoor:survives_explosion"}}]})";
  // The last term of the "any_of" is the bare string "voxelmoor:fuzz" where the other terms are
  // objects: that is the condition named by id. "modifier" is a list on the first entry but a
  // single object on the second and on the table, so both forms are covered, at entry and at table
  // level.
  constexpr std::string_view kSeeds =
      R"({"type":"voxelmoor:block","pools":[{"rolls":2,"entries":[)"
      R"({"type":"voxelmoor:item","name":"wheat_seeds","weight":3,"modifier":[{"type":"voxelmoor:apply_bonus",)"
      R"("enchantment":"fortune","formula":"voxelmoor:binomial_with_bonus_count","parameters":{"extra":3,)"
      R"("probability":0.5714286}},{"type":"voxelmoor:set_count","count":{"type":"voxelmoor:uniform","min":1,"max":3},)"
      R"("add":true,"condition":{"type":"voxelmoor:random_chance","chance":0.25}}]},)"
      R"({"type":"voxelmoor:item","name":"wheat","condition":{"type":"voxelmoor:all_of","terms":[)"
      R"({"type":"voxelmoor:match_block","blocks":["stone","voxelmoor:wheat"],"state":{"age":"7"}},)"
      R"({"type":"voxelmoor:inverted","term":{"type":"voxelmoor:table_bonus","enchantment":"fortune",)"
      R"("chances":[0.1,0.2,0.5]}}]},"modifier":{"type":"voxelmoor:apply_bonus","enchantment":"fortune",)"
      R"("formula":"voxelmoor:uniform_bonus_count","parameters":{"bonusMultiplier":2}}},)"
      R"({"type":"voxelmoor:empty","weight":7,"condition":{"type":"voxelmoor:any_of","terms":[)"
      R"({"type":"voxelmoor:entity_properties","entity":"this","predicate":{}},"voxelmoor:fuzz"]}}]}],)"
      R"("modifier":{"type":"voxelmoor:copy_components","source":"block_entity","include":["voxelmoor:custom_name",)"
      R"("voxelmoor:lore"],"exclude":["voxelmoor:damage"]}})";
  // Chest tables, in the chest reader's own forms: number providers, float providers and modifiers.
  constexpr std::string_view kChest =
      R"({"type":"voxelmoor:chest","random_sequence":"voxelmoor:chests/fuzz","pools":[{"rolls":{"type":)"
      R"("voxelmoor:uniform","min":2,"max":4},"bonus_rolls":0.5,"entries":[)"
      R"({"type":"voxelmoor:item","name":"diamond","weight":5,"quality":-2,"modifier":[)"
      R"({"type":"voxelmoor:set_count","count":{"type":"voxelmoor:uniform","min":1,"max":3}}]},)"
      R"({"type":"voxelmoor:item","name":"golden_sword","modifier":[{"type":"voxelmoor:set_damage",)"
      R"("damage":{"type":"voxelmoor:uniform","min":0.1,"max":{"type":"voxelmoor:constant","value":0.9}},"add":false}]},)"
      R"({"type":"voxelmoor:item","name":"potion","modifier":{"type":"voxelmoor:set_potion","id":"swiftness"}},)"
      R"({"type":"voxelmoor:empty","weight":2}],"modifier":[{"type":"voxelmoor:set_count","count":)"
      R"({"type":"voxelmoor:constant","value":1}}]}]})";
  // Kept apart from kChest because it stands in the same place in a seed: the second part is the
  // chest table, and a seed holds one of them.
  constexpr std::string_view kEnchantedChest =
      R"({"type":"voxelmoor:chest","pools":[{"rolls":1,"entries":[{"type":"voxelmoor:item","name":"book",)"
      R"("modifier":[{"type":"voxelmoor:enchant_randomly","only_compatible":false,)"
      R"("include_additional_cost_component":true}]}]}]})";
  // Here "count" is a plain number, where kStone gives a range object under that name and kSeeds
  // and kChest a typed provider.
  constexpr std::string_view kInteraction =
      R"({"type":"voxelmoor:block_interact","pools":[{"rolls":1,"entries":[{"type":"voxelmoor:item",)"
      R"("name":"honeycomb","modifier":[{"type":"voxelmoor:set_count","count":3}]}]}]})";
  // "items" is a single string here, while the same predicate in kStone holds a list.
  constexpr std::string_view kPredicate = R"({"type":"voxelmoor:match_tool","predicate":{"items":"shears"}})";
  // The full seeds keep one order: block table, chest table, interaction table, predicate. The
  // fourth part of seed_2 inverts "voxelmoor:fuzz", the id kSeeds refers to, so it names itself if
  // it stands under that id. seed_3 and seed_4 hold wrong shapes: a tag as an item name,
  // fractional and negative rolls, a list as the root. In seed_5 the uniform range runs from
  // -2147483648 to 0, so max - min is 2147483648, one more than a 32-bit signed integer holds.
  add_all(
      c, "loot_tables",
      {parts({kStone, kChest, kInteraction, kPredicate}), parts({kSeeds, kEnchantedChest, kInteraction, kPredicate}),
       parts({kSeeds, R"({"type":"voxelmoor:chest","pools":[]})", "{}",
              R"({"type":"voxelmoor:inverted",)"
              R"("term":"voxelmoor:fuzz"})"}),
       parts(
           {R"({"pools":[{"rolls":1,"entries":[{"type":"voxelmoor:item","name":"#voxelmoor:logs"}]}]})", kChest, "{"}),
       parts(
           {R"({"pools":[{"rolls":2.5,"entries":[]}]})", R"({"type":"voxelmoor:chest","pools":[{"rolls":-1}]})", "[]"}),
       parts({R"({"type":"voxelmoor:block","pools":[{"rolls":1,"entries":[{"type":"voxelmoor:item","name":"stick",)"
              R"("modifier":{"type":"voxelmoor:set_count","count":{"type":"voxelmoor:uniform",)"
              R"("min":-2147483648,"max":0}}}]}]})",
              R"({"type":"voxelmoor:chest","pools":[{"rolls":{"type":"voxelmoor:uniform","min":-2147483648,"max":0},)"
              R"("entries":[{"type":"voxelmoor:item","name":"stick"}]}]})"})});
}

// The shaped and shapeless recipes take their ingredients in three forms: an item id, a tag with a
// leading "#", and a list of ids.
void recipe_seeds(const Corpus& c) {
  // Three rows of one column. "#" is a key character in the pattern and also the mark of a tag in
  // the value it maps to; the two uses have nothing to do with each other.
  constexpr std::string_view kShaped =
      R"({"type":"voxelmoor:crafting_shaped","category":"equipment","group":"g","pattern":["#","#","|"],)"
      R"("key":{"#":"#voxelmoor:planks","|":["stick","voxelmoor:bamboo"]},"result":{"id":"wooden_sword","count":1,)"
      R"("components":{"voxelmoor:damage":0}}})";
  // Its second ingredient is the tag that kShaped uses for "#", so both recipes depend on the same
  // tag document.
  constexpr std::string_view kShapeless =
      R"({"type":"voxelmoor:crafting_shapeless","ingredients":["oak_planks","#voxelmoor:planks"],)"
      R"("result":{"id":"stick","count":4}})";
  // The values for the planks tag the two recipes name. It is the third part wherever a seed
  // carries a tag, so a seed that needs one has to fill the two parts before it.
  constexpr std::string_view kPlanks = R"({"values":["oak_planks","birch_planks"]})";
  // An advancement that rewards two recipes by id, "voxelmoor:a" and "voxelmoor:b", which gives an
  // unlock to follow for more than one recipe.
  constexpr std::string_view kAdvancement =
      R"({"parent":"voxelmoor:recipes/root","criteria":{"has":{"trigger":"voxelmoor:inventory_changed",)"
      R"("conditions":{"items":[{"items":"oak_planks"}]}}},"rewards":{"recipes":["voxelmoor:a","voxelmoor:b"]}})";
  // seed_1 has a pattern with an empty last column and an empty second row, so its filled area is
  // two cells wide and one high. seed_2 has a row of four cells, a shapeless recipe with no
  // ingredients and a tag holding a number. In seed_3 the first recipe has no type, the second is
  // an open brace, and the tag lists the planks tag, which is itself if the part stands under that
  // name.
  add_all(
      c, "recipes",
      {parts({kShaped, kShapeless, kPlanks, kAdvancement}),
       parts({R"({"type":"voxelmoor:crafting_shaped","pattern":["ab ","   "],"key":{"a":"stick","b":"stick"},)"
              R"("result":{"id":"torch"}})",
              R"({"type":"voxelmoor:smelting","ingredient":"stone","result":{"id":"stone"}})"}),
       parts({R"({"type":"voxelmoor:crafting_shaped","pattern":["####"],"key":{"#":"stick"},"result":{"id":"a"}})",
              R"({"type":"voxelmoor:crafting_shapeless","ingredients":[],"result":{"id":"a"}})", R"({"values":[1]})"}),
       parts({R"({"result":{"id":"a"}})", "{", R"({"values":["#voxelmoor:planks"]})"})});
}

// Fills two corpora, "block_models" and "blockstates", whose inputs have different layouts: the
// first is made of models alone, the second puts a block state document before its models.
void block_model_seeds(const Corpus& c) {
  // The "up" face uses "#top", which this model does not define: it comes from kParent, reached
  // through "parent". "particle" is itself a reference, to "#all", so resolving it takes two
  // steps. Used without kParent, this model would leave "#top" unresolved.
  constexpr std::string_view kCube =
      R"({"parent":"block/b","textures":{"all":"block/stone","particle":"#all"},"ambientocclusion":false,)"
      R"("elements":[{"from":[0,0,0],"to":[16,8,16],"rotation":{"origin":[8,8,8],"axis":"y","angle":22.5,)"
      R"("rescale":true},"shade":false,"light_emission":7,"faces":{"down":{"texture":"#all","cullface":"down",)"
      R"("uv":[0,0,16,16],"rotation":90,"tintindex":0},"up":{"texture":"#top"},"north":{"texture":"#all"},)"
      R"("south":{"texture":"#all"},"west":{"texture":"#all"},"east":{"texture":"#all"}}}],)"
      R"("display":{"gui":{"rotation":[30,225,0],"translation":[0,0,0],"scale":[0.625,0.625,0.625]}},)"
      R"("gui_light":"front"})";
  // Supplies the "top" texture that kCube needs and names a further parent, block/c, so that the
  // chain is more than one step long.
  constexpr std::string_view kParent = R"({"parent":"block/c","textures":{"top":"block/oak_log_top"}})";
  // Ends the chain of parents at a builtin name in place of another model file, with a "layer0"
  // texture and no elements.
  constexpr std::string_view kGenerated = R"({"parent":"builtin/generated","textures":{"layer0":"item/stick"}})";
  // seed_0 is a chain of three documents. In seed_1 the two models name block/b and block/a as
  // parents, a ring if they stand under those names. seed_2 has corners at -17 and 33, outside the
  // 0 to 16 cube, and a texture defined nowhere. seed_3 has two texture names that refer to each
  // other, so following them without a bound would not end. In seed_5 one face leaves "uv" out and
  // the other gives it reversed, from 16 down to 0.
  add_all(c, "block_models",
          {parts({kCube, kParent, kGenerated}), parts({R"({"parent":"block/b"})", R"({"parent":"block/a"})"}),
           parts({R"({"elements":[{"from":[-17,0,0],"to":[33,16,16],"faces":{"up":{"texture":"#missing"}}}]})"}),
           parts({R"({"textures":{"a":"#b","b":"#a"},"elements":[{"from":[0,0,0],"to":[1,1,1],)"
                  R"("faces":{"up":{"texture":"#a"}}}]})"}),
           parts({"[]", "{"}),
           parts({R"({"textures":{"all":"block/stone"},"elements":[{"from":[0,0,0],"to":[16,16,16],)"
                  R"("faces":{"up":{"texture":"#all"},"west":{"texture":"#all","uv":[16,16,0,0]}}}]})"})});

  // A full cube with only two of its six faces. The state documents are what varies in this
  // corpus, so the same small model serves for both block/a and block/b.
  constexpr std::string_view kModel =
      R"({"textures":{"all":"block/stone"},"elements":[{"from":[0,0,0],"to":[16,16,16],)"
      R"("faces":{"up":{"texture":"#all"},"north":{"texture":"#all"}}}]})";
  // The first part is the block state document and the next two are models. The sound seeds cover
  // the empty variant key, a key of two properties, a named key beside the empty one, weighted
  // lists, and multipart conditions with "|" alternatives and an AND nested in an OR. The last
  // three are the odd ones: a weight of 0, a rotation of 45 where the others use multiples of 90,
  // and a document with both "variants" and "multipart", each empty.
  add_all(
      c, "blockstates",
      {parts({R"({"variants":{"":[{"model":"block/a","weight":3},{"model":"block/b","x":90,"y":270,"uvlock":true}]}})",
              kModel, kModel}),
       parts({R"({"variants":{"facing=east,half=top":{"model":"block/a"},"facing=north":{"model":"block/b"}}})", kModel,
              kModel}),
       parts(
           {R"({"multipart":[{"apply":{"model":"block/a"}},{"when":{"facing":"east|west"},"apply":[{"model":"block/b"}]},)"
            R"({"when":{"OR":[{"half":"top"},{"AND":[{"axis":"y"},{"waterlogged":"true"}]}]},"apply":{"model":"block/a","y":90}}]})",
            kModel, kModel}),
       parts({R"({"variants":{"half=bottom":{"model":"block/b","y":180},"":{"model":"block/a","x":270}}})", kModel,
              kModel}),
       parts({R"({"multipart":[{"when":{"facing":"north|east"},"apply":{"model":"block/b","x":180,"uvlock":true}},)"
              R"({"apply":[{"model":"block/a","weight":2},{"model":"block/b"}]}]})",
              kModel, kModel}),
       parts({R"({"variants":{"":{"model":"block/a","weight":0}}})", kModel}),
       parts({R"({"variants":{"":{"model":"block/a","x":45}}})", "{"}), parts({R"({"variants":{},"multipart":[]})"})});
}

// An input has up to four parts: the animation metadata, the atlas sources, the particle's texture
// list and the image.
void sprite_seeds(const Corpus& c) {
  // 48 rows at a width of 16 make three square frames, so the indices 0, 1 and 2 that seed_0 and
  // seed_2 list all exist. A smaller image would turn those seeds into out-of-range cases.
  const std::string png = text_of(testing::solid_png(16, 48, {200, 10, 10, 255}));
  // "frames" mixes bare indices with an object that has a time of its own, and seed_2 plays the
  // frames backwards. seed_1 gives the frame size outright with a frame time of 0. seed_4 is wrong
  // in every part: frames 9 and -1, a source of unknown type, an open brace, and text for the
  // image. seed_5 carries a "gui" section beside "animation", as one metadata file may hold
  // several.
  add_all(
      c, "sprites",
      {parts(
           {R"({"animation":{"frametime":2,"interpolate":true,"frames":[0,{"index":2,"time":5},1]}})",
            R"({"sources":[{"type":"directory","source":"block","prefix":"block/"},{"type":"single","resource":"block/a"},)"
            R"({"type":"filter","pattern":{"namespace":"voxelmoor","path":"block/b.*"}}]})",
            R"({"textures":["voxelmoor:a","a"]})", png}),
       parts({R"({"animation":{"width":16,"height":16,"frametime":0}})",
              R"({"sources":[{"type":"paletted_permutations","textures":["block/a"],"palette_key":"palettes/key",)"
              R"("permutations":{"red":"palettes/red"}}]})",
              R"({"textures":[]})"}),
       parts({R"({"animation":{"frametime":3,"frames":[2,1,0]}})",
              R"({"sources":[{"type":"single","resource":"block/a","sprite":"block/a2"},)"
              R"({"type":"directory","source":"block","prefix":"block/"}]})",
              R"({"textures":["voxelmoor:a"]})", png}),
       parts({R"({"animation":{"interpolate":false}})",
              R"({"sources":[{"type":"directory","source":"block","prefix":"block/"}]})"}),
       parts({R"({"animation":{"frames":[9,-1]}})", R"({"sources":[{"type":"unknown"}]})", "{", "not a png"}),
       parts({R"({"animation":{}, "gui":{"scaling":{"type":"nine_slice","width":4,"height":4,"border":1}}})"})});
}

void item_model_seeds(const Corpus& c) {
  // A single square image, unlike the strip in sprite_seeds: no seed here carries animation
  // metadata.
  const std::string png = text_of(testing::solid_png(16, 16, {10, 20, 30, 255}));
  // The parts are the item definition, a model, the image and the atlas sources. seed_0 gives
  // three tints to a model with two layers, one more than there are layers to colour. seed_1 nests
  // its kinds, a select whose fallback is a condition whose false side is a range dispatch, so one
  // input passes through all three. The model in seed_3 has item/fuzz as its parent, the name the
  // definitions use for the model, so it can be its own parent.
  add_all(
      c, "item_models",
      {parts({R"({"model":{"type":"model","model":"item/fuzz","tints":[{"type":"constant","value":-1},)"
              R"({"type":"dye","default":16777215},{"type":"potion","default":255}]}})",
              R"({"parent":"builtin/generated","textures":{"layer0":"item/fuzz","layer1":"item/stick"}})", png,
              R"({"sources":[{"type":"directory","source":"item","prefix":"item/"}]})"}),
       parts(
           {R"({"model":{"type":"select","property":"trim_material","cases":[{"when":["quartz","iron"],)"
            R"("model":{"type":"model","model":"block/cube"}}],"fallback":{"type":"condition",)"
            R"("property":"has_component","component":"lodestone_tracker","on_true":{"type":"model","model":"item/fuzz"},)"
            R"("on_false":{"type":"range_dispatch","property":"compass","target":"spawn","scale":2,)"
            R"("entries":[{"threshold":0.5,"model":{"type":"model","model":"item/fuzz"}}],)"
            R"("fallback":{"type":"model","model":"block/cube"}}}}})",
            R"({"parent":"block/cube","display":{"gui":{"rotation":[30,225,0]}}})", png}),
       parts({R"({"model":{"type":"special","base":"item/fuzz","model":{"type":"banner","color":"red"}}})",
              R"({"textures":{"particle":"block/stone"}})"}),
       parts({R"({"model":{"type":"composite","models":[{"type":"model","model":"item/fuzz"},)"
              R"({"type":"model","model":"block/cube","tints":[{"type":"constant","value":255}]}]}})",
              R"({"parent":"item/fuzz"})"}),
       parts({R"({"model":{"type":"model"}})", "{", "not a png", "[]"})});
}

void enchantment_seeds(const Corpus& c) {
  // One document with three shapes of effect: a bare value, a value with requirements, and an
  // attribute with an id and an operation. Between them they use three kinds of level value,
  // linear, levels_squared and clamped. "supported_items" is a tag but "primary_items" a list, and
  // "exclusive_set" names the tag #voxelmoor:fuzz.
  constexpr std::string_view kSharpness =
      R"({"description":{"translate":"enchantment.voxelmoor.sharpness"},"supported_items":"#voxelmoor:swords",)"
      R"("primary_items":["diamond_sword"],"exclusive_set":"#voxelmoor:fuzz","weight":10,"max_level":5,)"
      R"("min_cost":{"base":1,"per_level_above_first":11},"max_cost":{"base":21,"per_level_above_first":11},)"
      R"("anvil_cost":1,"slots":["mainhand"],"effects":{"voxelmoor:damage":[{"effect":{"type":"voxelmoor:add",)"
      R"("value":{"type":"voxelmoor:linear","base":1,"per_level_above_first":0.5}}}],)"
      R"("voxelmoor:damage_protection":[{"effect":{"type":"voxelmoor:add","value":{"type":"voxelmoor:levels_squared","added":2}},)"
      R"("requirements":{"condition":"voxelmoor:damage_source_properties","predicate":{"tags":[{"id":"voxelmoor:is_fire","expected":true}]}}}],)"
      R"("voxelmoor:attributes":[{"id":"voxelmoor:enchantment.fuzz","attribute":"voxelmoor:movement_speed",)"
      R"("amount":{"type":"voxelmoor:clamped","value":0.1,"min":0,"max":1},"operation":"add_multiplied_base"}]}})";
  // The damage type that stands as the second part. The tag in the fourth part of seed_0 names it
  // as "in_fire", while its "message_id" is "inFire": the id and the message are separate names.
  constexpr std::string_view kDamage =
      R"({"message_id":"inFire","exhaustion":0.1,"scaling":"when_caused_by_living_non_player","effects":"burning",)"
      R"("death_message_type":"default"})";
  // The parts are the enchantment, a damage type, a tag that lists enchantments and a tag that
  // lists damage types. seed_1 leaves out nearly every field and has a string where a number
  // belongs. seed_2 has a level of 256, a weight of 0, an unknown effect and a tag that lists
  // #voxelmoor:fuzz. seed_3 is a single part whose clamped value wraps a linear one, so level
  // values are read inside one another.
  add_all(
      c, "enchantments",
      {parts({kSharpness, kDamage, R"({"values":["voxelmoor:fuzz","#voxelmoor:other"]})",
              R"({"values":["voxelmoor:fuzz","in_fire"]})"}),
       parts({R"({"max_level":1})", R"({"message_id":"x","exhaustion":"a"})"}),
       parts({R"({"max_level":256,"weight":0,"effects":{"voxelmoor:unknown":[]}})", "{",
              R"({"values":["#voxelmoor:fuzz"]})"}),
       parts(
           {R"({"max_level":2,"effects":{"voxelmoor:location_changed":[{"effect":{"type":"voxelmoor:replace_disk",)"
            R"("radius":{"type":"voxelmoor:clamped","value":{"type":"voxelmoor:linear","base":3,"per_level_above_first":1},)"
            R"("min":0,"max":16},"height":1,"offset":[0,-1,0],"block_state":{"type":"voxelmoor:simple_state_provider",)"
            R"("state":{"Name":"voxelmoor:frosted_ice","Properties":{"age":"0"}}}}}],)"
            R"("voxelmoor:tick":[{"effect":{"type":"voxelmoor:spawn_particles","particle":{"type":"voxelmoor:flame"},)"
            R"("horizontal_position":{"type":"in_bounding_box"},"vertical_position":{"type":"entity_position","offset":0.1},)"
            R"("horizontal_velocity":{"base":0},"vertical_velocity":{"base":0.1}}}]}})"})});
}

void dimension_seeds(const Corpus& c) {
  // The range starts at -64 and is 384 high, so it covers -64 up to and including 319. The
  // attributes hold a colour as a string, a boolean and a fraction, three value types in one map.
  constexpr std::string_view kType =
      R"({"ultrawarm":false,"natural":true,"coordinate_scale":1.0,"has_skylight":true,"has_ceiling":false,)"
      R"("ambient_light":0.0,"monster_spawn_light_level":{"type":"voxelmoor:uniform","min_inclusive":0,"max_inclusive":7},)"
      R"("monster_spawn_block_light_limit":0,"min_y":-64,"height":384,"logical_height":384,)"
      R"("infiniburn":"#voxelmoor:infiniburn_overworld","default_clock":"voxelmoor:overworld","timelines":"#voxelmoor:fuzz",)"
      R"("attributes":{"visual/sky_color":"#78A7FF","gameplay/water_evaporates":false,"visual/cloud_height":192.33}})";
  // Colours come in two spellings, the integer 10387789 and the string "#3F76E4". Attributes do
  // too: a plain value, and an object with a modifier and its argument.
  constexpr std::string_view kBiome =
      R"({"has_precipitation":true,"temperature":0.8,"downfall":0.4,"temperature_modifier":"frozen",)"
      R"("effects":{"grass_color_modifier":"swamp","foliage_color":10387789,"water_color":"#3F76E4"},)"
      R"("attributes":{"visual/sky_color":1,"gameplay/water_evaporates":{"modifier":"or","argument":true}}})";
  // The dimension names its type by id. The other form, a type written inline, is in seed_1 below.
  constexpr std::string_view kDimension =
      R"({"type":"voxelmoor:overworld","generator":{"type":"voxelmoor:noise","settings":"voxelmoor:overworld",)"
      R"("biome_source":{"type":"voxelmoor:fixed","biome":"voxelmoor:plains"}}})";
  // The noise settings document, cut down to a sea level and a default block.
  constexpr std::string_view kNoise = R"({"sea_level":63,"default_block":{"Name":"voxelmoor:stone"}})";
  // Holds a whole dimension inside it, with a flat generator where kDimension has a noise one, so
  // both generators are read from a single input.
  constexpr std::string_view kPreset =
      R"({"dimensions":{"voxelmoor:overworld":{"type":"voxelmoor:overworld","generator":{"type":"voxelmoor:flat",)"
      R"("settings":{"layers":[{"block":"voxelmoor:bedrock","height":1}],"biome":"voxelmoor:plains"}}}}})";
  // An empty object is a complete document for this part; it still has to be passed so that the
  // timeline after it stays the seventh.
  constexpr std::string_view kClock = "{}";
  // One track has an "ease" and the other leaves it out, and the keyframe values are numbers in
  // the first and a boolean in the second.
  constexpr std::string_view kTimeline =
      R"({"clock":"voxelmoor:overworld","period_ticks":24000,"time_markers":{"voxelmoor:day":{"ticks":1000,)"
      R"("show_in_commands":true}},"tracks":{"visual/sky_light_factor":{"ease":"linear","keyframes":[)"
      R"({"ticks":0,"value":1.0},{"ticks":12000,"value":0.2}]},"gameplay/can_sleep":{"keyframes":[{"ticks":0,"value":false}]}}})";
  // Seven parts in a fixed order: type, biome, dimension, noise settings, preset, clock, timeline.
  // seed_1 stops after four, and its height range runs from -2048 to 2048. seed_2 has a logical
  // height of 128, below its height of 256. In seed_3 neither 7 nor 15 is a multiple of 16, and
  // every other part is a list where an object belongs. seed_4 leaves all seven objects open.
  add_all(c, "dimensions",
          {parts({kType, kBiome, kDimension, kNoise, kPreset, kClock, kTimeline}),
           parts({R"({"min_y":-2048,"height":4096,"has_skylight":false,"timelines":[]})", R"({"temperature":"hot"})",
                  R"({"type":{"min_y":0,"height":16},"generator":{"type":"voxelmoor:debug"}})", "{"}),
           parts({R"({"ultrawarm":true,"natural":false,"coordinate_scale":8.0,"has_skylight":false,"has_ceiling":true,)"
                  R"("ambient_light":0.1,"has_fixed_time":true,"min_y":0,"height":256,"logical_height":128,)"
                  R"("infiniburn":"#voxelmoor:infiniburn_nether","timelines":[],"attributes":{)"
                  R"("gameplay/water_evaporates":true,"gameplay/respawn_anchor_works":true}})",
                  R"({"has_precipitation":false,"temperature":2.0,"downfall":0.0,"effects":{"fog_color":3344392,)"
                  R"("water_color":4159204},"attributes":{"gameplay/water_evaporates":true}})",
                  kDimension, kNoise, kPreset, kClock, kTimeline}),
           parts({R"({"min_y":7,"height":15})", "[]", "[]", "[]", "[]", "[]", "[]"}),
           parts({"{", "{", "{", "{", "{", "{", "{"})});
}

// Four parts: the dimension type, a timeline, the tag that lists timelines, and a biome.
void environment_seeds(const Corpus& c) {
  // Its fog end distance is a modifier object while the start distance is a plain 0, so a base
  // value and a change to one stand side by side. "timelines" names a tag, which the third part
  // fills.
  constexpr std::string_view kType =
      R"({"has_skylight":true,"min_y":-64,"height":384,"ambient_light":0.1,"timelines":"#voxelmoor:fuzz",)"
      R"("attributes":{"visual/sky_color":"#78A7FF","visual/fog_color":"#C0D8FF","visual/cloud_height":192,)"
      R"("visual/fog_start_distance":0,"visual/fog_end_distance":{"modifier":"multiply","argument":2},)"
      R"("gameplay/respawn_anchor_works":false,"gameplay/bed_rule":{"can_sleep":"when_dark","can_set_spawn":"always"}}})";
  // The sky colour track has two keyframes at tick 6000, so the span between them is zero and an
  // interpolation cannot divide by it. Both are the same colour, since 8421504 is 0x808080, once
  // as a string and once as an integer. The sun angle's last keyframe lies at 24000, exactly the
  // period, and the moon phase has a name for its value, which cannot be interpolated.
  constexpr std::string_view kTimeline =
      R"({"clock":"voxelmoor:overworld","period_ticks":24000,"tracks":{)"
      R"("visual/sun_angle":{"keyframes":[{"ticks":0,"value":0},{"ticks":24000,"value":360}]},)"
      R"("visual/moon_phase":{"keyframes":[{"ticks":0,"value":"full_moon"}]},)"
      R"("visual/sky_color":{"modifier":"multiply","ease":{"cubic_bezier":[0.1,0.2,0.3,0.4]},"keyframes":[)"
      R"({"ticks":0,"value":"#FF0000"},{"ticks":6000,"value":"#808080"},{"ticks":6000,"value":8421504}]},)"
      R"("visual/star_brightness":{"modifier":"maximum","keyframes":[{"ticks":13000,"value":0.5}]}}})";
  // A biome of the input's own, beside the plain one the harness keeps: attributes that modify the
  // dimension's tracks.
  constexpr std::string_view kBiome =
      R"({"has_precipitation":false,"temperature":2.0,"downfall":0.0,"effects":{"water_color":4159204},)"
      R"("attributes":{"visual/sky_color":{"modifier":"multiply","argument":"#FFEEDD"},"visual/fog_color":"#AABBCC",)"
      R"("visual/water_fog_color":"#050533","visual/sun_angle":{"modifier":"add","argument":15},)"
      R"("visual/sunrise_sunset_color":"#FF8000","visual/moon_phase":"new_moon","visual/star_brightness":)"
      R"({"modifier":"minimum","argument":0.2},"visual/fog_start_distance":{"modifier":"add","argument":-8}}})";
  // seed_2 names its timeline in a list and needs no tag, yet passes an empty string for it:
  // without that, kBiome would move from the fourth place to the third and be read as the tag.
  // seed_3 and seed_4 differ in "skybox", none against end. The tag in seed_5 lists the same name
  // the type asks for, a loop if it stands under it. seed_6 has a period of 0, so a time taken
  // modulo the period would divide by zero, and a keyframe at tick -5.
  add_all(
      c, "environment",
      {parts({kType, kTimeline, R"({"values":["day"]})", kBiome}),
       parts({kType, kTimeline, R"({"replace":false,"values":["voxelmoor:day",{"id":"night","required":false}]})"}),
       parts({R"({"has_skylight":true,"min_y":0,"height":256,"timelines":["voxelmoor:day"]})", kTimeline, "", kBiome}),
       parts({R"({"has_skylight":false,"min_y":0,"height":256,"skybox":"none","timelines":[]})", kTimeline, "{}",
              kBiome}),
       parts({R"({"has_skylight":true,"min_y":0,"height":256,"skybox":"end","ambient_light":0.25,)"
              R"("timelines":"#voxelmoor:fuzz","attributes":{"visual/fog_color":"#181318"}})",
              kTimeline, R"({"values":["day"]})"}),
       parts({R"({"has_skylight":false,"min_y":0,"height":256,"timelines":"#voxelmoor:fuzz"})", kTimeline,
              R"({"values":["#voxelmoor:fuzz"]})"}),
       parts(
           {R"({"min_y":0,"height":256,"timelines":["day"]})",
            R"({"clock":"x","period_ticks":0,"tracks":{"visual/sun_angle":{"keyframes":[{"ticks":-5,"value":"a"}]}}})"}),
       parts({"{", "{", "{", "{"})});
}

// These seeds are single binary files, not joined parts, and they have names that say what is
// wrong with each one, so they go through c.add and not add_all.
void sound_seeds(const Corpus& c) {
  // 2205 samples at 22050 a second last a tenth of a second, which keeps the seed small. The same
  // samples serve all the mono variants below, so those differ from "mono" only in what their
  // header says or where they stop.
  const auto mono = testing::sine_samples(2205, 1, 22050);
  const auto stereo = testing::sine_samples(4410, 2, 44100, 220);
  c.add("ogg_vorbis", "mono", testing::ogg_vorbis(mono, 1, 22050));
  // A lower quality setting together with a second channel and a higher rate gives an encoding set
  // up differently from the mono one.
  c.add("ogg_vorbis", "stereo", testing::ogg_vorbis(stereo, 2, 44100, {.quality = 0.1f}));
  // The header claims 8000 while the audio was encoded at 22050. The channel count is left unset,
  // so the rate is the only thing that disagrees.
  c.add("ogg_vorbis", "header_rate_differs",
        testing::ogg_vorbis(mono, 1, 22050, {.header_sample_rate = 8000, .header_channels = std::nullopt}));
  // The reverse case: six channels claimed over a stream encoded with one, and the rate left
  // alone. A reader that sizes its buffers by the header meets a stream that does not match them.
  c.add("ogg_vorbis", "header_channels_differ",
        testing::ogg_vorbis(mono, 1, 22050, {.header_sample_rate = std::nullopt, .header_channels = 6}));
  // Encoded afresh into a variable of its own, since the next line cuts it in place.
  auto truncated = testing::ogg_vorbis(mono, 1, 22050);
  truncated.resize(truncated.size() / 2);
  c.add("ogg_vorbis", "truncated", truncated);
  // Begins with the four bytes that open every Ogg page, so a check of those alone passes. The
  // text is 19 bytes long, less than the 27 of a page header's fixed fields.
  c.add("ogg_vorbis", "not_ogg", "OggS but not really");
}

// The project's own shaders, as the shader build reads them (each with the files it includes) and as
// its include step resolves them, and the refused shapes of the translator's tests.
void shader_seeds(const Corpus& c) {
  namespace fs = std::filesystem;
  // The seeds come from the source tree at the time this runs, so a change to a shader changes the
  // corpus.
  const fs::path source = LOAM_SOURCE_DIR;
  std::vector<fs::path> files;
  // directory_iterator does not descend into subfolders, which is why the two test folders below
  // libs/gpu are listed beside it. A shader in any other subfolder is not picked up.
  for (const char* folder : {"libs/gpu/wgsl/tests/corpus", "libs/gpu/wgsl/tests/refused", "libs/gpu",
                             "libs/gui/shaders", "libs/render/world/shaders"}) {
    // With the error code passed in, a folder that cannot be opened yields an empty range and is
    // skipped instead of throwing.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(source / folder, error)) {
      if (entry.path().extension() == ".wgsl") files.push_back(entry.path());
    }
  }
  // The order in which a directory is listed is unspecified. Sorting the paths gives every file
  // the same number on each run over the same tree.
  std::sort(files.begin(), files.end());
  // Binary mode keeps the line endings as they are on disk. A file that cannot be opened gives an
  // empty string, not an error.
  const auto read_file = [](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  };
  // Numbers the seeds across all the folders, so two shaders with the same file name in different
  // folders still get different seed names.
  std::size_t n = 0;
  for (const fs::path& file : files) {
    const std::string text = read_file(file);
    // Every file the include step reads, named as the shader names it, in the order it reads them.
    std::vector<std::string> included;
    // Include names are taken relative to libs/, not to the folder of the shader that includes
    // them. The callback holds `included` by reference, which is good for this pass of the loop
    // only.
    const wgsl::ReadInclude read = [&](std::string_view name) -> Result<std::string> {
      // The name is recorded before the file is read, so the list also keeps a name whose file
      // turns out to be empty or unreadable.
      included.emplace_back(name);
      return read_file(source / "libs" / fs::path(name));
    };
    // Has to run before the seed is put together, since it is this call that fills `included`
    // through the callback. If it fails part of the way, the names asked for up to then are still
    // there and still go into the seed.
    const auto resolved = wgsl::resolve_includes(file.string(), text, read);
    // The seed begins with the shader's own text, its include lines untouched, so that the harness
    // has them to resolve.
    std::string as_written = text;
    for (const std::string& name : included) {
      as_written += kPartSeparator;
      // Each include becomes a part whose first line is its name and whose rest is its text, the
      // same layout the hand-written include seeds below use.
      as_written += name + "\n" + read_file(source / "libs" / fs::path(name));
    }
    // A third file called quad.wgsl, for instance, becomes "2_quad".
    const std::string stem = fmt::format("{}_{}", n++, file.stem().string());
    c.add("wgsl", stem, as_written);
    // Without includes there is nothing for the step to replace, so such a file has only its
    // as-written seed, as has one whose includes could not be resolved.
    if (resolved && !included.empty()) c.add("wgsl", stem + "_resolved", resolved->text);
  }
  // Ends after the closing parenthesis of the call, with the semicolon and the function's closing
  // brace still to come, so the parser reaches the end of the input inside a statement.
  c.add("wgsl", "unterminated", "@fragment fn main() -> @location(0) vec4f { return vec4f(1.0");
  // Nesting past the parser's bound, in an expression and in blocks, inside a function so that the
  // parser meets it.
  c.add("wgsl", "deep_expression",
        "fn f() -> i32 { return " + std::string(300, '(') + "1" + std::string(300, ')') + "; }");
  // The 300 braces open and close in balance, so depth is the only thing unusual about it.
  c.add("wgsl", "deep_blocks", "fn f() { " + std::string(300, '{') + std::string(300, '}') + " }");
  // The root includes a.wgsl, which includes b.wgsl, which includes a.wgsl again. The ring lies
  // among the includes and does not pass through the root, so comparing names with the root alone
  // would not find it.
  c.add("wgsl", "include_cycle",
        parts({"#include \"a.wgsl\"\n", "a.wgsl\n#include \"b.wgsl\"\n", "b.wgsl\n#include \"a.wgsl\"\n"}));
  // There is only one part, so no file called gone.wgsl is supplied to satisfy the include.
  c.add("wgsl", "include_missing", parts({"#include \"gone.wgsl\"\n@fragment fn f() {}\n"}));
  // The name climbs out of the include folder, and a part with exactly that name is supplied, so
  // the path itself is what is tested and not an absent file. The directive is also indented by
  // two spaces.
  c.add("wgsl", "include_outside", parts({"  #include \"../a.wgsl\"\n", "../a.wgsl\nconst x = 1;\n"}));
}

// Each input is one line of chat, so nothing is joined.
void chat_seeds(const Corpus& c) {
  // The size is written out and has to follow the list: with a line taken away and 16 kept, the
  // last element would be an empty string and become a seed of its own. Among the lines,
  // 2147483648 is one past the largest 32-bit signed integer, -1 is a negative duration,
  // 0.0000001s a fraction close to nothing, and "hello" has no slash and so is no command.
  const std::array<std::string_view, 16> lines = {"/gamemode creative",
                                                  "/gamemode 3",
                                                  "/weather rain 10s",
                                                  "/weather thunder 2d",
                                                  "/weather clear",
                                                  "/time set day",
                                                  "/time add 1.5d",
                                                  "/time query daytime",
                                                  "/time set 2147483648",
                                                  "/time of voxelmoor:overworld set noon",
                                                  "/time rate 2.5",
                                                  "/time pause",
                                                  "/seed",
                                                  "/weather rain -1",
                                                  "/time set 0.0000001s",
                                                  "hello"};
  for (std::size_t i = 0; i < lines.size(); ++i) c.add("chat_commands", fmt::format("line_{}", i), lines[i]);
}

// NbtTag takes its type from the C++ argument, so the casts and suffixes are part of the data:
// 0.1f is written as a float and 0.1 as a double. Dropping an "f" or changing the width of an
// integer gives a document with a different tag type.
void item_and_player_seeds(const Corpus& c) {
  // The levels are 32-bit integers under the enchantments' ids. "bad_levels" below uses the same
  // layout with a level of 256.
  const NbtTag enchantments =
      Compound{{"voxelmoor:sharpness", NbtTag(std::int32_t{5})}, {"voxelmoor:unbreaking", NbtTag(std::int32_t{3})}};
  // Used three times: among the potion's custom effects, in the consumable's effects, and in the
  // player's active effects. A change here reaches all of them. NBT has no boolean type, so
  // "show_particles" is a byte of 0.
  const NbtTag effect = Compound{{"id", str("voxelmoor:speed")},
                                 {"amplifier", NbtTag(std::int8_t{1})},
                                 {"duration", NbtTag(std::int32_t{200})},
                                 {"show_particles", NbtTag(std::int8_t{0})}};
  // Every component is in one patch so that a single seed reaches all their readers; the patch
  // also goes on the sword in the player's inventory. Food occurs twice, once as a component and
  // once under a key with a leading "!" and an empty compound, so the two forms meet in one patch.
  const NbtTag components = Compound{
      {"voxelmoor:enchantments", enchantments},
      {"voxelmoor:damage", NbtTag(std::int32_t{12})},
      {"voxelmoor:max_stack_size", NbtTag(std::int32_t{16})},
      {"voxelmoor:custom_name", str("named")},
      {"voxelmoor:dyed_color", NbtTag(std::int32_t{0x123456})},
      {"voxelmoor:potion_contents",
       Compound{{"potion", str("voxelmoor:swiftness")}, {"custom_effects", list(TagId::Compound, {effect})}}},
      {"voxelmoor:food", Compound{{"nutrition", NbtTag(std::int32_t{4})}, {"saturation", NbtTag(2.4f)}}},
      {"voxelmoor:consumable",
       Compound{
           {"consume_seconds", NbtTag(1.6f)},
           {"animation", str("eat")},
           {"on_consume_effects", list(TagId::Compound, {Compound{{"type", str("voxelmoor:apply_effects")},
                                                                  {"effects", list(TagId::Compound, {effect})}}})}}},
      {"voxelmoor:lodestone_tracker",
       Compound{{"target", Compound{{"dimension", str("voxelmoor:overworld")}, {"pos", NbtTag(NbtIntArray{1, 64, 2})}}},
                {"tracked", NbtTag(std::int8_t{1})}}},
      {"voxelmoor:tool",
       Compound{{"default_mining_speed", NbtTag(1.5f)},
                {"damage_per_block", NbtTag(std::int32_t{1})},
                {"rules", list(TagId::Compound, {Compound{{"blocks", str("#voxelmoor:mineable/pickaxe")},
                                                          {"speed", NbtTag(8.0f)},
                                                          {"correct_for_drops", NbtTag(std::int8_t{1})}}})}}},
      {"voxelmoor:equippable", Compound{{"slot", str("head")}}},
      {"voxelmoor:attack_range", Compound{{"min_reach", NbtTag(0.0f)}, {"max_reach", NbtTag(3.0f)}}},
      {"voxelmoor:damage_resistant", Compound{{"types", str("#voxelmoor:is_fire")}}},
      {"voxelmoor:break_sound", str("voxelmoor:entity.item.break")},
      {"voxelmoor:use_remainder", Compound{{"id", str("voxelmoor:bowl")}, {"count", NbtTag(std::int32_t{1})}}},
      {"voxelmoor:container",
       list(TagId::Compound,
            {Compound{{"slot", NbtTag(std::int32_t{0})},
                      {"item", Compound{{"id", str("voxelmoor:stick")}, {"count", NbtTag(std::int32_t{2})}}}}})},
      {"!voxelmoor:food", Compound{}},
  };
  // Writes the "components" key even when the patch is empty. A stack without the key has to be
  // built by hand, as "plain" is.
  const auto stack = [](std::string_view id, std::int32_t count, const NbtTag& patch) {
    return nbt_bytes(Compound{{"id", str(id)}, {"count", NbtTag(count)}, {"components", patch}});
  };
  c.add("item_components", "every_component", stack("voxelmoor:diamond_sword", 1, components));
  // A full count of 64 and no "components" key at all, which is a different case from an empty
  // patch.
  c.add("item_components", "plain",
        nbt_bytes(Compound{{"id", str("voxelmoor:stick")}, {"count", NbtTag(std::int32_t{64})}}));
  // The container is an empty list with the element type End, where the one in `components` is a
  // list of compounds with one entry.
  c.add("item_components", "chest",
        stack("voxelmoor:chest", 1,
              Compound{{"voxelmoor:custom_name", str("box")},
                       {"voxelmoor:container", list(TagId::End, {})},
                       {"voxelmoor:lock", Compound{{"items", str("voxelmoor:tripwire_hook")}}}}));
  // Sets a custom colour and no potion id, the opposite of the contents in `components`. The
  // colour is -1, which has all 32 bits set.
  c.add("item_components", "potion",
        stack("voxelmoor:potion", 1,
              Compound{{"voxelmoor:potion_contents", Compound{{"custom_color", NbtTag(std::int32_t{-1})}}}}));
  c.add("item_components", "bad_levels",
        stack("voxelmoor:book", 1,
              Compound{{"voxelmoor:enchantments", Compound{{"voxelmoor:sharpness", NbtTag(std::int32_t{256})}}}}));
  // A count of 0 on an otherwise well-formed stack, with a patch that is present but empty.
  c.add("item_components", "bad_count", stack("voxelmoor:stick", 0, Compound{}));
  // The root is a list of integers, so the reader meets a valid NBT document that has no keys to
  // look up.
  c.add("item_components", "list_root", nbt_bytes(list(TagId::Int, {NbtTag(std::int32_t{1})})));

  // The inventory form of a stack: the same id, count and components with a byte "Slot" beside
  // them.
  const NbtTag item = Compound{{"Slot", NbtTag(std::int8_t{0})},
                               {"id", str("voxelmoor:diamond_sword")},
                               {"count", NbtTag(std::int32_t{1})},
                               {"components", components}};
  // A base value with one modifier on it. Both amounts are doubles, and the operation is given by
  // name.
  const NbtTag attribute =
      Compound{{"id", str("voxelmoor:movement_speed")},
               {"base", NbtTag(0.1)},
               {"modifiers", list(TagId::Compound, {Compound{{"id", str("voxelmoor:sprinting")},
                                                             {"amount", NbtTag(0.3)},
                                                             {"operation", str("add_multiplied_total")}}})}};
  // Position and motion are lists of doubles but rotation is a list of floats. The only inventory
  // entry is in slot 0 while the selected slot is 2, so this player holds an empty slot. Health is
  // 18.5 against a maximum raised to 40 through the attributes, so the two have to be read from
  // different places.
  const NbtTag player = Compound{
      {"Pos", list(TagId::Double, {NbtTag(0.5), NbtTag(64.0), NbtTag(-0.5)})},
      {"Motion", list(TagId::Double, {NbtTag(0.0), NbtTag(-0.08), NbtTag(0.0)})},
      {"Rotation", list(TagId::Float, {NbtTag(90.0f), NbtTag(-10.0f)})},
      {"Health", NbtTag(18.5f)},
      {"foodLevel", NbtTag(std::int32_t{17})},
      {"foodSaturationLevel", NbtTag(5.0f)},
      {"foodExhaustionLevel", NbtTag(0.5f)},
      {"XpLevel", NbtTag(std::int32_t{3})},
      {"XpP", NbtTag(0.25f)},
      {"XpTotal", NbtTag(std::int32_t{30})},
      {"Score", NbtTag(std::int32_t{30})},
      {"playerGameType", NbtTag(std::int32_t{1})},
      {"Dimension", str("voxelmoor:overworld")},
      {"abilities",
       Compound{{"flying", NbtTag(std::int8_t{1})}, {"flySpeed", NbtTag(0.05f)}, {"walkSpeed", NbtTag(0.1f)}}},
      {"SelectedItemSlot", NbtTag(std::int32_t{2})},
      {"Inventory", list(TagId::Compound, {item})},
      {"equipment",
       Compound{{"head", Compound{{"id", str("voxelmoor:leather_helmet")}, {"count", NbtTag(std::int32_t{1})}}}}},
      {"recipeBook", Compound{{"recipes", list(TagId::String, {str("voxelmoor:stick")})},
                              {"toBeDisplayed", list(TagId::String, {str("voxelmoor:stick")})},
                              {"isGuiOpen", NbtTag(std::int8_t{1})}}},
      {"attributes",
       list(TagId::Compound, {attribute, Compound{{"id", str("voxelmoor:max_health")}, {"base", NbtTag(40.0)}}})},
      {"active_effects", list(TagId::Compound, {effect})},
      {"Fire", NbtTag(std::int16_t{-20})},
      {"NoGravity", NbtTag(std::int8_t{0})},
  };
  c.add("player_data", "full", nbt_bytes(player));
  // An empty compound: every field is absent, so the reader's handling of absence is all that this
  // seed exercises.
  c.add("player_data", "empty", nbt_bytes(Compound{}));
  // Each of the first three fields has a valid tag of another type than in "full": a list of a
  // single float for the position, a string for the health, an integer for the inventory. The
  // attribute entry is well formed, so there is still something to read after them.
  c.add("player_data", "wrong_types",
        nbt_bytes(Compound{
            {"Pos", list(TagId::Float, {NbtTag(1.0f)})},
            {"Health", str("full")},
            {"Inventory", NbtTag(std::int32_t{1})},
            {"attributes", list(TagId::Compound, {Compound{{"id", str("voxelmoor:luck")}, {"base", NbtTag(1.0)}}})}}));
  // 1e300 is a finite double, so a check for infinity or NaN lets it through, yet it is far past
  // what a 64-bit integer can hold (about 9.2e18). A plain cast to a block position would be
  // undefined. The third coordinate is simply 0.
  c.add("player_data", "far_away",
        nbt_bytes(Compound{{"Pos", list(TagId::Double, {NbtTag(1e300), NbtTag(-1e300), NbtTag(0.0 / 1.0)})}}));
}

// The first part is a list of transformers and the second a block tag. A block state is written in
// two ways here, as a typed provider with "Name" and as a short object with "id", and the seeds
// mix them.
void transformer_seeds(const Corpus& c) {
  // seed_0 has a rule and a fallback, and its tag lists #voxelmoor:fuzz beside a block. seed_1 is
  // the smallest entry, a provider and nothing else. seed_2 holds two entries that share the
  // optional fields between them. seed_3 has rules but no fallback, so a block that matches
  // neither rule has no result. seed_4 has neither rules nor fallback, and seed_5 an object where
  // the list belongs.
  add_all(
      c, "block_transformers",
      {parts(
           {R"([{"block_state_provider":{"type":"voxelmoor:rule_based","fallback":{"type":"voxelmoor:simple_state_provider",)"
            R"("state":{"Name":"voxelmoor:stripped_oak_log"}},"rules":[{"if_true":{"type":"voxelmoor:matching_block_tag",)"
            R"("tag":"voxelmoor:fuzz"},"then":{"type":"voxelmoor:simple_state_provider","state":{"Name":"voxelmoor:dirt"}}}]},)"
            R"("blocks":"#voxelmoor:fuzz","sound":"voxelmoor:item.axe.strip"}])",
            R"({"values":["oak_log","#voxelmoor:fuzz"]})"}),
       parts({R"([{"block_state_provider":{"id":"stone"}}])"}),
       parts({R"([{"block_state_provider":{"id":"voxelmoor:stripped_birch_log","properties":{"axis":"z"}},)"
              R"("disallowed_faces":["up","down"],"item_damage_per_use":1,"update_from_neighbors":true,)"
              R"("consume_on_use":false,"transform_type":"single_block"},{"block_state_provider":{"type":)"
              R"("voxelmoor:copy_properties","source":{"id":"voxelmoor:stripped_oak_wood"}},"loot":"voxelmoor:fuzz",)"
              R"("drop_strategy":"clicked_face"}])"}),
       parts({R"([{"block_state_provider":{"type":"voxelmoor:rule_based","rules":[{"if_true":{"type":)"
              R"("voxelmoor:matching_blocks","blocks":["oak_log","voxelmoor:birch_log"],"offset":[0,1,0]},)"
              R"("then":{"id":"dirt"}},{"if_true":{"type":"voxelmoor:matching_block_tag","tag":"fuzz"},)"
              R"("then":{"id":"voxelmoor:coarse_dirt"}}]}}])",
              R"({"values":["birch_log"]})"}),
       parts({R"([{"block_state_provider":{"type":"voxelmoor:rule_based"}}])", "{"}), parts({"{}"})});
}

void equipment_seeds(const Corpus& c) {
  // Five parts in order: the layers, a trim material, a trim pattern, a palette and an image. The
  // undyed colour is negative because its top byte is set, which a signed 32-bit number shows as a
  // minus sign. In seed_1 the animation text is added straight onto the image's bytes, so it
  // belongs to the fifth part and does not form a sixth; "Bad Id" there has capitals and a space.
  // seed_3 gives a layer as an object where the others give a list.
  add_all(
      c, "equipment_models",
      {parts(
           {R"({"layers":{"humanoid":[{"texture":"voxelmoor:plain"},{"texture":"voxelmoor:fuzz","dyeable":)"
            R"({"color_when_undyed":-6265536}}],"humanoid_leggings":[{"texture":"voxelmoor:plain",)"
            R"("dyeable":{}}]},"trim_overrides":[{"when":{"material":"voxelmoor:other"},"palette":"voxelmoor:wide"}]})",
            R"({"palette_id":"voxelmoor:gold","asset_name":"gold","description":"x"})",
            R"({"asset_id":"voxelmoor:fuzz","decal":true,"template_item":"voxelmoor:stick"})",
            R"({"palette":{"base_palette":"voxelmoor:trim_palette"}})",
            text_of(testing::solid_png(8, 4, {9, 8, 7, 255}))}),
       parts({R"({"layers":{"humanoid":[{"texture":"voxelmoor:fuzz"}]}})", R"({"palette_id":5})",
              R"({"asset_id":"Bad Id"})", R"({"palette":{"base_palette":"voxelmoor:wide"}})",
              text_of(testing::solid_png(8, 8, {9, 8, 7, 255})) + R"({"animation":{"frametime":1}})"}),
       parts({R"({"layers":{"humanoid":[]}})"}), parts({R"({"layers":{"humanoid":{"texture":1}}})", "[", "{"})});
}

void gui_sprite_seeds(const Corpus& c) {
  const std::array<std::uint8_t, 4> grey = {90, 90, 90, 255};
  // The 20 by 8 size matters to the seeds below, whose borders are chosen against it.
  const std::string button = text_of(image_seed(20, 8, grey));
  // seed_0 declares a 200 by 20 sprite over this smaller image. In seed_1 the left and right
  // borders come to 20 + 7 = 27, more than the width of 20, and the bottom border of 9 exceeds the
  // height of 8, so no middle is left to stretch. seed_2 has the largest 32-bit signed integer as
  // its tile height, where one more addition overflows. seed_4 has a border of -1. The last two
  // have an image and no metadata part.
  add_all(c, "gui_sprites",
          {parts({button, R"({"gui":{"scaling":{"type":"nine_slice","width":200,"height":20,"border":3}}})"}),
           parts({button, R"({"gui":{"scaling":{"type":"voxelmoor:nine_slice","width":20,"height":8,)"
                          R"("border":{"left":20,"top":0,"right":7,"bottom":9},"stretch_inner":true}}})"}),
           parts({button, R"({"gui":{"scaling":{"type":"tile","width":3,"height":2147483647}}})"}),
           parts({button, R"({"gui":{"scaling":{"type":"stretch"}}})"}),
           parts({button, R"({"gui":{"scaling":{"type":"nine_slice","width":1,"height":1,"border":-1}}})"}),
           parts({button}), parts({text_of(testing::solid_png(20, 8, {1, 1, 1, 255}))})});
}

void screenshot_viewer_seeds(const Corpus& c) {
  // The third path needs its length given, since a string made from the bare literal would end at
  // the embedded NUL, after "screens". The 19 counts the literal's closing NUL too: 7 letters, a
  // NUL, 10 characters and the terminator, so the seed has one NUL inside and one at its end. The
  // last input starts with the byte 0xFF, which never occurs in UTF-8, followed by a parent step
  // and a doubled slash.
  add_all(c, "screenshot_viewer",
          {"screenshots/2026-12-28_04.44.53.png", "/tmp/a b/\u00e9.png", std::string("screens\0hots/x.png", 19),
           std::string(1, '\xff') + "..//x"});
}

}  // namespace

// The builders share no state and no two of them write to the same harness, so their order is
// free. They are local to this file: a new one has no effect until it is called here.
void content_seeds(const Corpus& c) {
  tag_seeds(c);
  loot_seeds(c);
  recipe_seeds(c);
  block_model_seeds(c);
  sprite_seeds(c);
  item_model_seeds(c);
  enchantment_seeds(c);
  dimension_seeds(c);
  environment_seeds(c);
  sound_seeds(c);
  shader_seeds(c);
  chat_seeds(c);
  item_and_player_seeds(c);
  transformer_seeds(c);
  equipment_seeds(c);
  screenshot_viewer_seeds(c);
  gui_sprite_seeds(c);
}

}  // namespace loam::fuzz
